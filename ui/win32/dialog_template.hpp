#pragma once

#include "ui/window_design.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace varnel::ui::win32 {

// One child window of the dialog as the dialog manager creates it, in
// dialog units; `id` is the control's field number.
struct DialogItem {
    const ControlDesign* design = nullptr;
    std::wstring windowClass;
    std::uint32_t style = 0;
    std::uint32_t exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;
    int id = 0;
    std::string text;
};

// The up-down arrows of a spin box: a child of their own, placed at the
// right of the box's rectangle (the arrows are placed here rather than by
// the control itself, which would narrow the pair), with this id.
inline constexpr int arrowsIdOffset = 1000;
inline constexpr int arrowsWidthUnits = 9;
inline int arrowsId(int field) { return arrowsIdOffset + field; }

// The children of the main window, in field-number order, which the dialog
// manager keeps as its Tab order: labels and display strings as static
// texts, entries as edit fields, spin boxes as an edit field followed by
// its arrows, buttons as push buttons. Panels and the deleted box are
// painted by the window itself and have no child.
std::vector<DialogItem> mainWindowItems();

// An extended in-memory dialog template (DLGTEMPLATEEX) for these items:
// title, client size of the design, font "Arial" 8, created hidden. The
// words are in memory order, DWORD-aligned as the dialog manager needs.
std::vector<std::uint16_t> dialogTemplate(const std::vector<DialogItem>& items);

} // namespace varnel::ui::win32
