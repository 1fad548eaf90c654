#pragma once

#include "platform/characters.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::ui {

// A number picture of `width` positions: a comma between groups of three
// digits from the right, "-" in front of a negative value, 0 as "0". The
// text is not padded (the control right-aligns it). A value that needs more
// positions than the picture has shows as `width` "#" characters, so a cut
// number is never mistaken for a smaller one.
[[nodiscard]] std::string numberPicture(std::int64_t value, int width);

// A text picture of `width` characters: the first `width` characters,
// never a piece of one. `length` tells the characters apart (a seam for
// the tests).
[[nodiscard]] std::string textPicture(
    std::string_view text, int width, platform::CharacterLength length = platform::characterLength);

// Reads what the user typed into an entry with a number picture of
// `width` positions: blanks around it, an optional "-", digits with
// optional commas between them; empty text is 0. nullopt when the text does
// not fit the picture (other characters, or more positions than it has).
[[nodiscard]] std::optional<std::int64_t> readNumberPicture(std::string_view text, int width);

} // namespace varnel::ui
