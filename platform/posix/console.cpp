#include "platform/console.hpp"
#include "platform/error_text.hpp"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

void writeLine(int fd, std::string_view text)
{
    std::string line(text);
    line += '\n';
    std::size_t done = 0;
    // One write may take only part of the line, so each round goes on from `done`. An error ends
    // the loop without a report.
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n <= 0)
            return;
        done += static_cast<std::size_t>(n);
    }
}

// Whether standard error is the stream systemd handed over to the journal:
// JOURNAL_STREAM names its device and inode ("8:12345"), and only while
// descriptor 2 is still that very stream (a redirection in between makes it
// another), as sd-daemon says.
bool standardErrorIsJournal()
{
    const char* named = std::getenv("JOURNAL_STREAM");
    if (named == nullptr)
        return false;
    const std::string_view text(named);
    const auto colon = text.find(':');
    if (colon == std::string_view::npos)
        return false;
    unsigned long long device = 0;
    unsigned long long inode = 0;
    const auto number = [](std::string_view digits, unsigned long long& value) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        return error == std::errc() && end == digits.data() + digits.size() && !digits.empty();
    };
    if (!number(text.substr(0, colon), device) || !number(text.substr(colon + 1), inode))
        return false;
    struct stat seen { };
    if (::fstat(STDERR_FILENO, &seen) != 0)
        return false;
    return static_cast<unsigned long long>(seen.st_dev) == device
        && static_cast<unsigned long long>(seen.st_ino) == inode;
}

} // namespace

void printErrorLine(std::string_view text, LineKind kind)
{
    if (!standardErrorIsJournal()) {
        writeLine(STDERR_FILENO, text);
        return;
    }
    std::string line(1, '<');
    line += static_cast<char>('0' + entryOf(kind).journalPriority);
    line += '>';
    line += text;
    writeLine(STDERR_FILENO, line);
}

void printErrorLineAndLog(std::string_view text, LineKind kind) { printErrorLine(text, kind); }

void printOutputLine(std::string_view text) { writeLine(STDOUT_FILENO, text); }

// The program never sets a locale, so these are the C library's English texts.
std::string errorCodeText(int code) { return std::strerror(code); }

bool isMissingFile(const SystemError& error)
{
    // ENOTDIR counts too: a parent in the path is no directory, so nothing exists under that name.
    return error.kind == SystemError::Kind::system && (error.code == ENOENT || error.code == ENOTDIR);
}

std::string_view guideName() { return "varnel(1)"; }

std::string_view trustedLinkOwner() { return "root"; }

} // namespace varnel::platform
