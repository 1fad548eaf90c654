#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The settings-file format on bytes: look a key up, compute the bytes after
// writing one. Pure code, no file access.
namespace varnel::profile {

// Longest value a profile read gives back.
inline constexpr std::size_t maxProfileValue = 1023;

// The value of `key` in `section` of a settings file's content, as the
// Windows profile reader gives it (trimmed, one pair of quotes removed, cut to
// 1023 characters); nullopt when the section or the key is missing. Names
// match ignoring ASCII case; only the first matching section is searched.
[[nodiscard]] std::optional<std::string> profileLookup(
    std::string_view content, std::string_view section, std::string_view key);

// Whether a key can be written under these names without changing other
// lines' meaning: neither name empty or holding a line break, and the key
// holding no "=" and not starting with ";" or "[" (it would not read back).
[[nodiscard]] bool profileNamesWritable(std::string_view section, std::string_view key);

// The content after writing `value` to `key` in `section`: only that key's
// value changes or its line is added (the section too when missing), every
// other byte stays. The value is cut at its first CR, LF or NUL and trimmed.
// nullopt when nothing is to change: the key already reads as that value, or
// the names are not writable.
[[nodiscard]] std::optional<std::string> profileUpdate(
    std::string_view content, std::string_view section, std::string_view key, std::string_view value);

} // namespace varnel::profile
