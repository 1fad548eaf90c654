#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

// The argument vector a command line stands for on this system: words split
// at blanks and tabs; "notepad.exe FILE" (any case, any directory) becomes
// the desktop's default application for FILE, `xdg-open FILE`, where FILE is
// the whole rest of the line (as Notepad reads it) with its backslashes read
// as directory separators. Empty for a blank line.
[[nodiscard]] std::vector<std::string> hostCommand(std::string_view commandLine);

} // namespace varnel::platform
