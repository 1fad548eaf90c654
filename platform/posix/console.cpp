#include "platform/console.hpp"

#include <string>
#include <unistd.h>

namespace varnel::platform {

void printErrorLine(std::string_view text)
{
    std::string line(text);
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace varnel::platform
