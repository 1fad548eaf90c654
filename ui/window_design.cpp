#include "ui/window_design.hpp"

#include "ui/pictures.hpp"
#include "ui/window_events.hpp"

#include <algorithm>
#include <climits>

namespace varnel::ui {

namespace {

ControlDesign label(int field, std::string text, int x, int y)
{
    ControlDesign c;
    c.field = field;
    c.text = std::move(text);
    c.x = x;
    c.y = y;
    return c;
}

ControlDesign display(int field, Binding binding, int x, int y, Picture picture, int pictureWidth)
{
    ControlDesign c;
    c.field = field;
    c.kind = ControlKind::displayString;
    c.binding = binding;
    c.x = x;
    c.y = y;
    c.picture = picture;
    c.pictureWidth = pictureWidth;
    return c;
}

ControlDesign button(int field, std::string text, int x, int y, int width, std::string tooltip)
{
    ControlDesign c = label(field, std::move(text), x, y);
    c.kind = ControlKind::button;
    c.width = width;
    c.height = 11;
    c.tooltip = std::move(tooltip);
    return c;
}

ControlDesign spin(int field, Binding binding, int x, int y, int pictureWidth, int maximum, Typing typing)
{
    ControlDesign c = display(field, binding, x, y, Picture::number, pictureWidth);
    c.kind = ControlKind::spinBox;
    c.width = 22;
    c.height = 11;
    c.alignment = Alignment::right;
    c.maximum = maximum;
    c.typing = typing;
    return c;
}

ControlDesign panel(int field, int x, int y, int width, int height, Edge edge)
{
    ControlDesign c = label(field, "", x, y);
    c.kind = ControlKind::panel;
    c.width = width;
    c.height = height;
    c.edge = edge;
    return c;
}

void addRow(std::vector<ControlDesign>& design, int n)
{
    const int y = 19 + 10 * (n - 1);
    const RowFields fields = rowFields(n);
    ControlDesign number = label(fields.rowNumber, std::to_string(n), n <= 9 ? 7 : 3, y);
    number.colour = Colour::red;
    ControlDesign status = display(fields.status, Binding::statusLetter, 21, y, Picture::text, 1);
    ControlDesign current = display(fields.currentSize, Binding::currentSize, 31, y, Picture::number, 13);
    current.alignment = Alignment::right;
    // The last row's size limit sits one unit above the rest of its row.
    ControlDesign limit = display(fields.sizeLimit, Binding::sizeLimit, 83, n == 15 ? 158 : y, Picture::number, 13);
    limit.alignment = Alignment::right;
    ControlDesign name = display(fields.name, Binding::name, 141, y, Picture::text, 100);
    name.width = 263;
    name.height = 10;
    for (ControlDesign* c : {&number, &status, &current, &limit, &name}) {
        c->row = n;
        design.push_back(*c);
    }
}

std::vector<ControlDesign> buildDesign()
{
    std::vector<ControlDesign> d;
    const std::pair<const char*, int> headings[] = {
        {"S", 21},
        {"Current Bytes", 35},
        {"Size Limit", 103},
        {"File Path & Name", 141},
        {"[S]tatus:", 235},
        {"D=Deleted", 271},
        {"N=Not Found", 313},
        {"O=OK", 361},
    };
    int field = 1;
    for (const auto& [text, x] : headings)
        d.push_back(label(field++, text, x, 2));
    d.push_back(panel(field::resultsPanel, 13, 14, 394, 162, Edge::sunken));
    for (int n = 1; n <= settings::definitionCount; ++n) {
        addRow(d, n);
        if (n == 3)
            d.push_back(label(field::emptyLabel, "", 127, 42));
    }
    d.push_back(panel(field::numberPanel, 13, 181, 97, 39, Edge::raised));
    d.push_back(panel(field::editorPanel, 119, 181, 201, 39, Edge::raised));
    d.push_back(button(field::openIni, "Open INI", 329, 181, 38, "Open INIfile in current directory with Notepad"));
    d.push_back(button(field::help, "Help", 369, 181, 38, "Readme with Notepad"));
    d.push_back(spin(field::selectedDefinitionSpin, Binding::selectedDefinition, 203, 184, 3, 15, Typing::refused));
    d.push_back(button(field::save, "Save", 278, 194, 38, "Save Entry Fields"));
    d.push_back(button(field::clear, "Clear", 278, 182, 38, "Clear Entry Fields"));
    d.push_back(label(93, "Number of Files to Control", 21, 185));
    d.push_back(label(94, "Change File Definition #", 123, 185));
    d.push_back(label(95, "Style", 230, 185));
    d.push_back(spin(field::styleSpin, Binding::editorStyle, 250, 184, 13, 3, Typing::allowed));
    d.push_back(button(field::openLog, "Open Log", 329, 192, 38, "Open Logfile in current directory with Notepad"));
    d.push_back(button(field::close, "Close", 369, 192, 38, "Close Varnel"));
    d.push_back(label(99, "Size Limit", 124, 195));
    // As wide as its whole text at 8 points; nothing else stands there.
    ControlDesign pathLabel = label(100, "Full Pathname", 172, 195);
    pathLabel.width = 48;
    pathLabel.height = 10;
    d.push_back(pathLabel);
    ControlDesign description
        = display(field::styleDescription, Binding::styleDescription, 229, 195, Picture::text, 10);
    description.colour = Colour::red;
    d.push_back(description);
    d.push_back(label(102, "This/Next run:", 21, 196));
    ControlDesign numberInUse = display(field::numberInUse, Binding::numberInUse, 69, 196, Picture::text, 2);
    numberInUse.alignment = Alignment::right;
    d.push_back(numberInUse);
    ControlDesign box = panel(field::deletedBox, 329, 205, 77, 14, Edge::none);
    box.kind = ControlKind::box;
    box.colour = Colour::red;
    box.whiteBackground = true;
    d.push_back(box);
    d.push_back(spin(field::newValueSpin, Binding::editorNumber, 69, 206, 3, 15, Typing::refused));
    d.push_back(button(field::ok, "ok", 91, 206, 15, "Save New Value"));
    ControlDesign sizeEntry = display(field::sizeLimitEntry, Binding::editorSizeLimit, 123, 206, Picture::number, 13);
    sizeEntry.kind = ControlKind::entry;
    sizeEntry.width = 44;
    sizeEntry.height = 11;
    sizeEntry.alignment = Alignment::right;
    d.push_back(sizeEntry);
    ControlDesign pathEntry = display(field::pathEntry, Binding::editorPath, 171, 206, Picture::text, 100);
    pathEntry.kind = ControlKind::entry;
    pathEntry.width = 145;
    pathEntry.height = 11;
    d.push_back(pathEntry);
    d.push_back(label(109, "New Value:", 21, 207));
    ControlDesign deletedLabel = label(110, "Files Deleted:", 339, 208);
    deletedLabel.colour = Colour::red;
    deletedLabel.whiteBackground = true;
    d.push_back(deletedLabel);
    ControlDesign deleted = display(field::deletedCount, Binding::deletedCount, 387, 208, Picture::number, 3);
    deleted.colour = Colour::red;
    deleted.whiteBackground = true;
    d.push_back(deleted);
    std::sort(d.begin(), d.end(), [](const ControlDesign& a, const ControlDesign& b) { return a.field < b.field; });
    return d;
}

} // namespace

const std::vector<ControlDesign>& mainWindowDesign()
{
    static const std::vector<ControlDesign> design = buildDesign();
    return design;
}

const ControlDesign* findControl(int field)
{
    const auto& design = mainWindowDesign();
    const auto it
        = std::find_if(design.begin(), design.end(), [&](const ControlDesign& c) { return c.field == field; });
    return it == design.end() ? nullptr : &*it;
}

Alignment textAlignment(const ControlDesign& control)
{
    return control.picture == Picture::number ? Alignment::right : control.alignment;
}

bool displayShows(const ControlDesign& control, int fieldNumber, std::optional<int> fieldBeingTyped)
{
    if (control.binding == Binding::none)
        return false;
    if (fieldNumber != field::window)
        return control.field == fieldNumber;
    return control.field != fieldBeingTyped;
}

std::int64_t boundNumber(const settings::ProgramValues& values, const ControlDesign& control)
{
    const auto& editor = values.editor;
    switch (control.binding) {
    case Binding::currentSize:
        return values.definition(control.row).currentSize;
    case Binding::sizeLimit:
        return values.definition(control.row).sizeLimit;
    case Binding::deletedCount:
        return values.deletedCount;
    case Binding::selectedDefinition:
        return editor.selectedDefinition;
    case Binding::editorStyle:
        return editor.style;
    case Binding::editorNumber:
        return editor.number;
    case Binding::editorSizeLimit:
        return editor.sizeLimit;
    default:
        return 0;
    }
}

std::string boundText(const settings::ProgramValues& values, const ControlDesign& control)
{
    switch (control.binding) {
    case Binding::none:
        return control.text;
    case Binding::statusLetter:
        return textPicture(std::string(1, values.definition(control.row).statusLetter), control.pictureWidth);
    case Binding::name:
        return textPicture(values.definition(control.row).name.trimmed(), control.pictureWidth);
    case Binding::numberInUse:
        return textPicture(values.numberInUse.trimmed(), control.pictureWidth);
    case Binding::styleDescription:
        return textPicture(values.editor.styleDescription.trimmed(), control.pictureWidth);
    case Binding::editorPath:
        return textPicture(values.editor.path.trimmed(), control.pictureWidth);
    default:
        return numberPicture(boundNumber(values, control), control.pictureWidth);
    }
}

void storeBoundNumber(settings::ProgramValues& values, const ControlDesign& control, std::int64_t number)
{
    auto& editor = values.editor;
    const auto narrow
        = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX)); };
    switch (control.binding) {
    case Binding::selectedDefinition:
        editor.selectedDefinition = narrow(number);
        break;
    case Binding::editorStyle:
        editor.style = narrow(number);
        break;
    case Binding::editorNumber:
        editor.number = narrow(number);
        break;
    case Binding::editorSizeLimit:
        editor.sizeLimit = number;
        break;
    default:
        break;
    }
}

void storeBoundText(settings::ProgramValues& values, const ControlDesign& control, std::string_view text)
{
    if (control.binding == Binding::editorPath)
        values.editor.path.store(text);
}

} // namespace varnel::ui
