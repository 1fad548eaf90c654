#include "platform/command_line.hpp"

#include <string_view>

namespace varnel::platform {

std::string commandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        const std::string_view item = argv[i];
        if (i > 0)
            line += ' ';
        // The program's path may hold blanks; quote it, as Windows does, so the
        // first parameter is still found after it.
        if (i == 0 && item.find_first_of(" \t\n\v\f\r") != std::string_view::npos)
            line.append("\"").append(item).append("\"");
        else
            line += item;
    }
    return line;
}

} // namespace varnel::platform
