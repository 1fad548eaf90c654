#pragma once

#include "profile/lines.hpp"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Looking a key up in a settings file's content.
namespace varnel::profile {

// The value of `key` in `section` of a settings file's content, as the
// Windows profile reader gives it (trimmed, one pair of quotes removed, cut to
// 1023 characters); nullopt when the section or the key is missing. Names
// match ignoring ASCII case; only the first matching section is searched.
[[nodiscard]] std::optional<std::string> lookup(
    std::string_view content, std::string_view section, std::string_view key);

// Where a key lives, or would go, within the first matching section.
struct KeyPlace {
    bool sectionFound = false;
    bool keyFound = false;
    Line keyLine; // when keyFound
    Line lastFilledLine; // the section's last non-blank line (its header at least)
};

// Where `key` of `section` lives in `content`, or where it would go; both
// names already in their looked-up form (trimmedName).
[[nodiscard]] KeyPlace findKey(std::string_view content, std::string_view section, std::string_view key);

} // namespace varnel::profile
