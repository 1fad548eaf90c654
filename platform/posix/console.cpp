#include "platform/console.hpp"
#include "platform/error_text.hpp"

#include <cerrno>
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

void printErrorLineAndLog(std::string_view text) { printErrorLine(text); }

void printOutputLine(std::string_view text) { writeLine(STDOUT_FILENO, text); }

// The program never sets a locale, so these are the C library's English texts.
std::string errorCodeText(int code) { return std::strerror(code); }

bool isMissingFile(const SystemError& error)
{
    return error.kind == SystemError::Kind::system && (error.code == ENOENT || error.code == ENOTDIR);
}

std::string_view guideName() { return "varnel(1)"; }

std::string_view trustedLinkOwner() { return "root"; }

} // namespace varnel::platform
