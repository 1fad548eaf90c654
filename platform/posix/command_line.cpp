#include "platform/command_line.hpp"

#include <algorithm>
#include <string_view>

namespace varnel::platform {

namespace {

bool needsQuotes(std::string_view item)
{
    return item.empty() || item.find_first_of(" \t\n\v\f\r") != std::string_view::npos;
}

void appendQuotedIfNeeded(std::string& line, std::string_view item)
{
    if (needsQuotes(item))
        line.append("\"").append(item).append("\"");
    else
        line.append(item);
}

} // namespace

std::string commandLine(int argc, const char* const* argv)
{
    std::string line;
    for (int i = 0; i < argc; ++i) {
        std::string item = argv[i];
        if (i > 0)
            line += ' ';
        // The program name is only skipped, by a rule that knows no escapes:
        // a quote in it would end or start the quoted name in the wrong place
        // and let its tail, or the switch, be taken for something else. A
        // Windows name cannot hold one; here it is dropped.
        if (i == 0)
            std::erase(item, '"');
        // An empty item or one holding white space is one parameter, quoted
        // as Windows hands it over: "" before /A hides the switch.
        appendQuotedIfNeeded(line, item);
    }
    return line;
}

} // namespace varnel::platform
