/*
 * Builds the table of the main window's controls once, in field-number order, and answers
 * questions about single controls. The builders stack: each starts from a simpler one, down to
 * label(), and overrides the kind and what that kind needs, while small wrappers such as red()
 * change one look of a finished control. buildDesign() joins the headings, the definition rows and
 * the controls below them. mainWindowDesign() keeps the result for the whole run, and
 * findControl() searches it.
 */
#include "ui/window_design.hpp"

#include "ui/field_numbers.hpp"

#include <algorithm>
#include <iterator>

namespace varnel::ui {

namespace {

// One builder a kind of control, and the looks a line of the table adds.

ControlDesign label(int field, std::string text, int x, int y)
{
    // Width, height and the other members not set here keep the defaults of ControlDesign;
    // builders and wrappers further down replace them where a control needs it.
    ControlDesign c;
    c.field = field;
    c.text = std::move(text);
    c.x = x;
    c.y = y;
    return c;
}

// Has no text of its own; the binding tells which value is shown and the picture how.
ControlDesign display(int field, Binding binding, int x, int y, Picture picture, int pictureWidth)
{
    ControlDesign c = label(field, "", x, y);
    c.kind = ControlKind::displayString;
    c.binding = binding;
    c.picture = picture;
    c.pictureWidth = pictureWidth;
    return c;
}

ControlDesign entry(int field, Binding binding, int x, int y, int width, Picture picture, int pictureWidth)
{
    ControlDesign c = display(field, binding, x, y, picture, pictureWidth);
    c.kind = ControlKind::entry;
    c.width = width;
    c.height = 11;
    return c;
}

// The last two numbers are easy to swap: the picture width comes first, then the highest value.
// The style spin has 13 and 3, the definition spin 3 and 15.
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

ControlDesign button(int field, std::string text, int x, int y, int width, std::string tooltip)
{
    ControlDesign c = label(field, std::move(text), x, y);
    c.kind = ControlKind::button;
    c.width = width;
    c.height = 11;
    c.tooltip = std::move(tooltip);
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

// Rounded, with a red border and a white fill.
ControlDesign box(int field, int x, int y, int width, int height)
{
    // Edge::none, because the box gets a red border in place of a panel's edge.
    ControlDesign c = panel(field, x, y, width, height, Edge::none);
    c.kind = ControlKind::box;
    c.colour = Colour::red;
    c.whiteBackground = true;
    return c;
}

// Takes the control by value and returns it, as the wrappers below do, so they can be nested in
// any order round a builder's result.
ControlDesign sized(ControlDesign c, int width, int height)
{
    c.width = width;
    c.height = height;
    return c;
}

ControlDesign rightAligned(ControlDesign c)
{
    c.alignment = Alignment::right;
    return c;
}

ControlDesign red(ControlDesign c)
{
    c.colour = Colour::red;
    return c;
}

ControlDesign onWhite(ControlDesign c)
{
    c.whiteBackground = true;
    return c;
}

void addRow(std::vector<ControlDesign>& design, int n)
{
    // Rows stand ten units apart: row 1 at 19, row 2 at 29, row 15 at 159.
    const int y = 19 + 10 * (n - 1);
    const RowFields f = rowFields(n);
    ControlDesign row[] = {
        red(label(f.rowNumber, std::to_string(n), n <= 9 ? 7 : 3, y)),
        display(f.status, Binding::statusLetter, 21, y, Picture::text, 1),
        rightAligned(display(f.currentSize, Binding::currentSize, 31, y, Picture::number, 13)),
        // The last row's size limit sits one unit above the rest of its row.
        rightAligned(display(f.sizeLimit, Binding::sizeLimit, 83, n == 15 ? 158 : y, Picture::number, 13)),
        sized(display(f.name, Binding::name, 141, y, Picture::text, 100), 263, 10),
    };
    // In field order: row 15 begins with its size-limit string.
    std::sort(std::begin(row), std::end(row), [](const auto& a, const auto& b) { return a.field < b.field; });
    // The row number is set only on these controls, after the sort and before they are moved into
    // the table. It tells apart controls of different rows that share a binding.
    for (ControlDesign& c : row) {
        c.row = n;
        design.push_back(std::move(c));
    }
}

// The design table, in field-number order.
std::vector<ControlDesign> buildDesign()
{
    std::vector<ControlDesign> d = {
        label(1, "S", 21, 2),
        label(2, "Current Bytes", 35, 2),
        label(3, "Size Limit", 103, 2),
        label(4, "File Path & Name", 141, 2),
        label(5, "[S]tatus:", 235, 2),
        label(6, "D=Deleted", 271, 2),
        label(7, "N=Not Found", 313, 2),
        label(8, "O=OK", 361, 2),
        panel(field::resultsPanel, 13, 14, 394, 162, Edge::sunken),
    };
    // The empty label's field number falls between rows 3 and 4, so it is added inside the loop to
    // keep the table in order.
    for (int n = 1; n <= settings::definitionCount; ++n) {
        addRow(d, n);
        if (n == 3)
            d.push_back(label(field::emptyLabel, "", 127, 42));
    }
    // Nothing sorts this part, so a new control has to be put at the place its field number asks
    // for. Position on the window does not decide it: Save comes before Clear although it stands
    // lower, at 194 against 182.
    const ControlDesign below[] = {
        panel(field::numberPanel, 13, 181, 97, 39, Edge::raised),
        panel(field::editorPanel, 119, 181, 201, 39, Edge::raised),
        button(field::openIni, "Open INI", 329, 181, 38, "Open INIfile in current directory with Notepad"),
        button(field::help, "Help", 369, 181, 38, "Readme with Notepad"),
        spin(field::selectedDefinitionSpin, Binding::selectedDefinition, 203, 184, 3, 15, Typing::refused),
        button(field::save, "Save", 278, 194, 38, "Save Entry Fields"),
        button(field::clear, "Clear", 278, 182, 38, "Clear Entry Fields"),
        label(93, "Number of Files to Control", 21, 185),
        label(94, "Change File Definition #", 123, 185),
        label(95, "Style", 230, 185),
        spin(field::styleSpin, Binding::editorStyle, 250, 184, 13, 3, Typing::allowed),
        button(field::openLog, "Open Log", 329, 192, 38, "Open Logfile in current directory with Notepad"),
        button(field::close, "Close", 369, 192, 38, "Close Varnel"),
        label(99, "Size Limit", 124, 195),
        // As wide as its whole text at 8 points; nothing else stands there.
        sized(label(100, "Full Pathname", 172, 195), 48, 10),
        red(display(field::styleDescription, Binding::styleDescription, 229, 195, Picture::text, 10)),
        label(102, "This/Next run:", 21, 196),
        rightAligned(display(field::numberInUse, Binding::numberInUse, 69, 196, Picture::text, 2)),
        box(field::deletedBox, 329, 205, 77, 14),
        spin(field::newValueSpin, Binding::editorNumber, 69, 206, 3, 15, Typing::refused),
        button(field::ok, "ok", 91, 206, 15, "Save New Value"),
        rightAligned(entry(field::sizeLimitEntry, Binding::editorSizeLimit, 123, 206, 44, Picture::number, 13)),
        entry(field::pathEntry, Binding::editorPath, 171, 206, 145, Picture::text, 100),
        label(109, "New Value:", 21, 207),
        onWhite(red(label(110, "Files Deleted:", 339, 208))),
        onWhite(red(display(field::deletedCount, Binding::deletedCount, 387, 208, Picture::number, 3))),
    };
    // The array is const, so its controls are copied into the table, unlike those of addRow(),
    // which are moved.
    d.insert(d.end(), std::begin(below), std::end(below));
    return d;
}

} // namespace

const std::vector<ControlDesign>& mainWindowDesign()
{
    // Built on the first call and never changed or destroyed before the program ends, so
    // references to it and pointers from findControl() can be kept.
    static const std::vector<ControlDesign> design = buildDesign();
    return design;
}

// Gives null when no control has the number, so a caller must check before using the result.
const ControlDesign* findControl(int field)
{
    const auto& design = mainWindowDesign();
    const auto it
        = std::find_if(design.begin(), design.end(), [&](const ControlDesign& c) { return c.field == field; });
    return it == design.end() ? nullptr : &*it;
}

// An entry takes typing whatever its typing member says; that member counts only for spin boxes.
// Of the three in the table, the style spin alone allows it.
bool takesTyping(const ControlDesign& control)
{
    return control.kind == ControlKind::entry
        || (control.kind == ControlKind::spinBox && control.typing == Typing::allowed);
}

// A number picture overrides the control's own alignment: the deleted count is right-aligned
// without asking for it. The number in use has a text picture, so it needs rightAligned() in the
// table.
Alignment textAlignment(const ControlDesign& control)
{
    return control.picture == Picture::number ? Alignment::right : control.alignment;
}

} // namespace varnel::ui
