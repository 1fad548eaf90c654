#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// `name` as the system sees it, absolute: a relative name joined to the
// current directory (on Linux a backslash is a separator; on Windows the
// full path lookup). Nothing is resolved: a link stays the link.
[[nodiscard]] std::string absolutePath(std::string_view name);

// `text` safe to print on a terminal or in a journal: control characters
// (below 0x20, and 0x7F) are shown as C escapes, "\n", "\t", "\x1b", so a
// name can never end a line or steer a terminal. Every other byte stays:
// UTF-8 names read as written, and backslashes (Windows paths) as well.
[[nodiscard]] std::string escapedText(std::string_view text);

// The name for a message a person reads: absolute and escaped.
[[nodiscard]] inline std::string shownPath(std::string_view name) { return escapedText(absolutePath(name)); }

} // namespace varnel::platform
