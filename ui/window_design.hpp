#pragma once

#include "settings/values.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::ui {

inline constexpr std::string_view windowTitle = "Varnel  v.1.2";
// The client area in dialog units.
inline constexpr int clientWidthUnits = 415;
inline constexpr int clientHeightUnits = 224;
inline constexpr int fontPoints = 8;

enum class ControlKind { label, displayString, entry, spinBox, button, panel, box };
enum class Alignment { left, right };
enum class Edge { none, sunken, raised };
enum class Picture { none, text, number };
enum class Colour { standard, red };
enum class Typing { allowed, refused };

// What a control shows and, for an entry or spin box, writes back into.
enum class Binding {
    none,
    statusLetter,
    currentSize,
    sizeLimit,
    name,
    numberInUse,
    deletedCount,
    styleDescription,
    selectedDefinition,
    editorStyle,
    editorNumber,
    editorSizeLimit,
    editorPath,
};

// One control of the main window's design table: place and size in dialog
// units, a size of 0 meaning "fits its text" (labels and display strings
// designed without a size of their own).
struct ControlDesign {
    int field = 0;
    ControlKind kind = ControlKind::label;
    std::string text;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    Picture picture = Picture::none;
    int pictureWidth = 0;
    Alignment alignment = Alignment::left;
    Colour colour = Colour::standard;
    Edge edge = Edge::none;
    Binding binding = Binding::none;
    int row = 0; // the definition a result-row control shows
    std::string tooltip;
    int minimum = 0;
    int maximum = 0;
    Typing typing = Typing::allowed;
    bool whiteBackground = false;
};

// Every control of the main window, in field-number order (the order of
// creation, so later controls lie on top of the panels before them).
const std::vector<ControlDesign>& mainWindowDesign();

// The control with this field number, or nullptr.
const ControlDesign* findControl(int field);

// Whether the user can type into the control: the entries, and a spin box
// designed to take typing (the style spin).
[[nodiscard]] bool takesTyping(const ControlDesign& control);

// Where a control places its text in its rectangle: a number picture
// right-aligns its number in its character positions whatever the control's
// own alignment, so "0", "1" and "15" end at the same place.
[[nodiscard]] Alignment textAlignment(const ControlDesign& control);

} // namespace varnel::ui
