#pragma once

#include <optional>
#include <string>
#include <string_view>

// The bytes of a settings file after writing one key.
namespace varnel::profile {

// Whether a key can be written under these names without changing other
// lines' meaning: neither name empty or holding a line break, and the key
// holding no "=" and not starting with ";" or "[" (it would not read back).
[[nodiscard]] bool namesWritable(std::string_view section, std::string_view key);

// The content after writing `value` to `key` in `section`: only that key's
// value changes or its line is added (the section too when missing), every
// other byte stays. The value is cut at its first CR, LF or NUL, loses its
// trailing blanks and is written so that it reads back as itself. nullopt
// when nothing is to change: the key already reads as that value (its line
// then stays as it is, quotes and all), or the names are not writable.
[[nodiscard]] std::optional<std::string> updatedContent(
    std::string_view content, std::string_view section, std::string_view key, std::string_view value);

} // namespace varnel::profile
