#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// The name as the file system sees it: a backslash is a directory separator,
// so ".\VARNEL.INI" is VARNEL.INI in the current directory and settings
// written on Windows keep working. Everything else is kept byte for byte.
[[nodiscard]] std::string hostPath(std::string_view name);

// A separator of the folders in a name as settings hold it: a backslash or
// a slash, on both systems.
[[nodiscard]] constexpr bool isNameSeparator(char c) { return c == '\\' || c == '/'; }

// A path's directory part, with its final separator ("" for a bare name),
// and its last name, split at the last of `separators`.
struct PathParts {
    std::string directory;
    std::string name;
};
[[nodiscard]] PathParts splitPath(const std::string& path, std::string_view separators);

} // namespace varnel::platform
