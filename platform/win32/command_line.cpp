#include "platform/command_line.hpp"

#include <windows.h>

namespace varnel::platform {

// The line exactly as Windows gives it to the program, quotation marks and
// all: the first-parameter rules were made for this text. The C runtime's
// split of it is not used.
std::string commandLine(int, const char* const*)
{
    const char* line = GetCommandLineA();
    return line ? std::string(line) : std::string();
}

} // namespace varnel::platform
