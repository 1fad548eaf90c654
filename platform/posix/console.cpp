#include "platform/console.hpp"

#include <cstring>
#include <unistd.h>

namespace varnel::platform {

namespace {

void writeLine(int fd, std::string_view text)
{
    std::string line(text);
    line += '\n';
    std::size_t done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

void printErrorLine(std::string_view text) { writeLine(STDERR_FILENO, text); }

void printOutputLine(std::string_view text) { writeLine(STDOUT_FILENO, text); }

std::string errorText(const SystemError& error)
{
    switch (error.kind) {
    case SystemError::Kind::heldByOtherProcess:
        return "held open by another program";
    case SystemError::Kind::swappedMeanwhile:
        return "replaced by another file meanwhile";
    case SystemError::Kind::namedThroughLink:
        return "a symbolic link";
    case SystemError::Kind::untrustedLink:
        return "a symbolic link that belongs neither to root nor to this user";
    case SystemError::Kind::system:
        break;
    }
    // The program never sets a locale, so these are the C library's English texts.
    return std::strerror(error.code);
}

} // namespace varnel::platform
