#include "ui/bindings.hpp"

#include "platform/characters.hpp"
#include "ui/field_numbers.hpp"
#include "ui/pictures.hpp"

#include <algorithm>
#include <climits>

namespace varnel::ui {

bool displayShows(const ControlDesign& control, int fieldNumber, std::optional<int> fieldBeingTyped)
{
    // Controls without a binding show fixed text, so even a whole-window display passes them over.
    if (control.binding == Binding::none)
        return false;
    if (fieldNumber != field::window)
        return control.field == fieldNumber;
    // An empty fieldBeingTyped differs from every field number, so with nothing being typed the
    // control is shown.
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
    // Text bindings end here as 0; boundText handles them before it asks for a number.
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
        return textPicture(values.definition(control.row).name.unpadded(), control.pictureWidth);
    case Binding::numberInUse:
        return textPicture(values.numberInUse.unpadded(), control.pictureWidth);
    case Binding::styleDescription:
        return textPicture(values.editor.styleDescription.unpadded(), control.pictureWidth);
    case Binding::editorPath:
        return textPicture(values.editor.path.unpadded(), control.pictureWidth);
    default:
        return numberPicture(boundNumber(values, control), control.pictureWidth);
    }
}

void storeBoundNumber(settings::ProgramValues& values, const ControlDesign& control, std::int64_t number)
{
    auto& editor = values.editor;
    // Clamps before the cast, so 3,000,000,000 becomes 2,147,483,647 and not a wrapped negative
    // number.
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
        // Passed on unclamped, unlike the three numbers above, which are held to the 32-bit range.
        editor.sizeLimit = number;
        break;
    default:
        break;
    }
}

void storeBoundText(settings::ProgramValues& values, const ControlDesign& control, std::string_view text)
{
    if (control.binding != Binding::editorPath)
        return;
    // The field holds bytes; what the user typed loses whole characters
    // only, so Save never writes a name that ends inside one.
    auto& path = values.editor.path;
    path.store(text.substr(0, platform::wholeCharacters(text, path.width, path.width)));
}

bool storeTyped(settings::ProgramValues& values, const ControlDesign& control, std::string_view text)
{
    // Has to come before the number is read, which would refuse ordinary paths; an empty path is
    // accepted too.
    if (control.binding == Binding::editorPath) {
        storeBoundText(values, control, text);
        return true;
    }
    const auto number = readNumberPicture(text, control.pictureWidth);
    if (!number)
        return false;
    // Both ends of the range are allowed. Other kinds of control skip this test, so a size limit
    // of -12 is stored.
    if (control.kind == ControlKind::spinBox && (*number < control.minimum || *number > control.maximum))
        return false;
    storeBoundNumber(values, control, *number);
    return true;
}

} // namespace varnel::ui
