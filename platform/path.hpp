#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// The name as the file system sees it: a backslash is a directory separator,
// so ".\VARNEL.INI" is VARNEL.INI in the current directory and settings
// written on Windows keep working. Everything else is kept byte for byte.
[[nodiscard]] std::string hostPath(std::string_view name);

} // namespace varnel::platform
