#pragma once

#include <initializer_list>
#include <string>

namespace varnel::test {

// Lines joined with CR LF after each, as the run log and new settings files
// end their lines.
inline std::string crlfLines(std::initializer_list<std::string> texts)
{
    std::string bytes;
    for (const std::string& text : texts)
        bytes += text + "\r\n";
    return bytes;
}

} // namespace varnel::test
