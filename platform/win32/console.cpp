#include "platform/console.hpp"
#include "platform/win32/error_text.hpp"

#include <string>
#include <windows.h>

namespace varnel::platform {

namespace {

// One line with CR LF, as Windows consoles and log files expect it.
void writeLine(DWORD which, std::string_view text)
{
    const HANDLE stream = GetStdHandle(which);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE)
        return;
    // Every line end in CR LF, as a console and a redirected file expect it.
    std::string line;
    for (const char c : text) {
        if (c == '\n')
            line += '\r';
        line += c;
    }
    line += "\r\n";
    std::size_t done = 0;
    while (done < line.size()) {
        DWORD written = 0;
        if (!WriteFile(stream, line.data() + done, static_cast<DWORD>(line.size() - done), &written, nullptr)
            || written == 0)
            return;
        done += written;
    }
}

} // namespace

void printErrorLine(std::string_view text) { writeLine(STD_ERROR_HANDLE, text); }

void printOutputLine(std::string_view text) { writeLine(STD_OUTPUT_HANDLE, text); }

std::string systemErrorText(unsigned long code)
{
    char text[512];
    const auto flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    DWORD length = FormatMessageA(
        flags, nullptr, code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text, nullptr);
    if (length == 0)
        length = FormatMessageA(flags, nullptr, code, 0, text, sizeof text, nullptr);
    // The system's texts end in a full stop and a line end; the messages
    // they go into go on after them.
    while (length > 0
        && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ' || text[length - 1] == '.'))
        --length;
    if (length == 0)
        return "error " + std::to_string(code);
    return std::string(text, length);
}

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
        return "a symbolic link that belongs neither to an administrator nor to this user";
    case SystemError::Kind::system:
        break;
    }
    return systemErrorText(static_cast<unsigned long>(error.code));
}

} // namespace varnel::platform
