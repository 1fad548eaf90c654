#pragma once

#include "settings/values.hpp"
#include "ui/window_design.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::ui {

// How each control's text follows the program-wide value it is bound to
// (its `Binding`), and how an entry or spin box writes back into it.

// Whether a display of `fieldNumber` (one field, or field::window for the
// whole window) shows `control` again. The whole window is shown again when
// the user comes back from another program: the field being typed into
// keeps its text, which is judged when it is left, so no keystroke is lost.
[[nodiscard]] bool displayShows(const ControlDesign& control, int fieldNumber, std::optional<int> fieldBeingTyped);

// The text a display string or entry shows for its bound value, formatted
// by its picture; a label's own text.
[[nodiscard]] std::string boundText(const settings::ProgramValues& values, const ControlDesign& control);

// The number a spin box or number entry is bound to.
[[nodiscard]] std::int64_t boundNumber(const settings::ProgramValues& values, const ControlDesign& control);

// Stores a number into the value an entry or spin box is bound to; a text
// for the path entry, cut to its field at a whole character.
void storeBoundNumber(settings::ProgramValues& values, const ControlDesign& control, std::int64_t number);
void storeBoundText(settings::ProgramValues& values, const ControlDesign& control, std::string_view text);

// Judges text typed into an entry or spin box and stores it into the bound
// value: the path as it stands; a number when the text reads as the field's
// number picture and, in a spin box, lies within its range. False when the
// text is rejected; the value then keeps what it held.
[[nodiscard]] bool storeTyped(settings::ProgramValues& values, const ControlDesign& control, std::string_view text);

} // namespace varnel::ui
