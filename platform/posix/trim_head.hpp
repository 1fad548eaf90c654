#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// What the head of a trimmed log says in place of the piece of a line that
// the removed blocks cut, always whole; a longer stretch is filled with dashes.
inline constexpr std::string_view trimMarkerText = "[varnel: older lines trimmed]";

// How the head of the part a trim keeps is made whole.
struct HeadMark {
    // Bytes from the kept part's start that the marker covers: the piece of
    // a line and, where that is shorter than the marker, the whole lines
    // after it up to the first line end that leaves room. A CR before that
    // line end is not among them. 0 where the cut falls right after a line end.
    std::size_t length = 0;
};

// The mark for a kept part that begins with `kept` (as much of it as has
// been read) after a removed part whose last byte is `lastRemoved`; nullopt
// when `kept` has no line end that leaves the marker room.
[[nodiscard]] std::optional<HeadMark> planHeadMark(char lastRemoved, std::string_view kept);

// The marker line's bytes for a mark of `length` (at least the text's own).
[[nodiscard]] std::string markerBytes(std::size_t length);

} // namespace varnel::platform
