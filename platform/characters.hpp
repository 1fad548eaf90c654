#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

namespace varnel::platform {

// How many bytes the character at the start of `text` (not empty) takes in
// the encoding in which the program holds its texts: UTF-8 on Linux, the
// ANSI code page on Windows. A byte that begins no character is one by
// itself; a character that the end of `text` cuts off gives more than
// `text.size()`.
[[nodiscard]] std::size_t characterLength(std::string_view text);

// The same for UTF-8, on every system.
[[nodiscard]] std::size_t utf8CharacterLength(std::string_view text);

using CharacterLength = std::size_t (*)(std::string_view text);

// How many bytes the first `count` characters of `text` take, within at
// most `bytes` bytes: a cut never ends inside a character, and a character
// that `text` itself ends inside (a field cut in storage) is left out.
[[nodiscard]] std::size_t wholeCharacters(std::string_view text, std::size_t count,
    std::size_t bytes = std::numeric_limits<std::size_t>::max(), CharacterLength length = characterLength);

} // namespace varnel::platform
