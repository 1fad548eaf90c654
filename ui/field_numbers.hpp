#pragma once

#include <array>

namespace varnel::ui {

// Field numbers of the controls the window's behaviour names; the order of
// creation, so that Tab and the select operation follow it.
namespace field {
inline constexpr int window = 0; // events of the window itself
inline constexpr int firstHeading = 1;
inline constexpr int resultsPanel = 9;
inline constexpr int emptyLabel = 25;
inline constexpr int numberPanel = 86;
inline constexpr int editorPanel = 87;
inline constexpr int openIni = 88;
inline constexpr int help = 89;
inline constexpr int selectedDefinitionSpin = 90;
inline constexpr int save = 91;
inline constexpr int clear = 92;
inline constexpr int styleSpin = 96;
inline constexpr int openLog = 97;
inline constexpr int close = 98;
inline constexpr int styleDescription = 101;
inline constexpr int numberInUse = 103;
inline constexpr int deletedBox = 104;
inline constexpr int newValueSpin = 105;
inline constexpr int ok = 106;
inline constexpr int sizeLimitEntry = 107;
inline constexpr int pathEntry = 108;
inline constexpr int deletedLabel = 110;
inline constexpr int deletedCount = 111;
inline constexpr int last = 111;
} // namespace field

// The controls that take the focus with Tab, in field-number order.
inline constexpr std::array<int, 9> tabStops = {
    field::openIni,
    field::help,
    field::save,
    field::clear,
    field::openLog,
    field::close,
    field::ok,
    field::sizeLimitEntry,
    field::pathEntry,
};

// The tab stop that the select operation gives the focus to: the field
// itself when it is one, else the next one after it, wrapping to the first.
[[nodiscard]] int tabStopFor(int fieldNumber);

// Where Tab (forward) or Shift+Tab (backward) takes the focus from the
// control with this field number, whether that control is a tab stop or was
// reached by a click (a spin box): the next tab stop after it in field-number
// order, or the one before it, wrapping at either end.
enum class TabDirection { forward, backward };
[[nodiscard]] int tabStopAfter(int fieldNumber, TabDirection direction);

// The five field numbers of result row n (1 to 15).
struct RowFields {
    int rowNumber;
    int status;
    int currentSize;
    int sizeLimit;
    int name;
};
[[nodiscard]] RowFields rowFields(int n);

} // namespace varnel::ui
