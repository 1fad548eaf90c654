#include "platform/console.hpp"
#include "platform/error_text.hpp"
#include "platform/win32/error_text.hpp"
#include "platform/win32/event_log.hpp"

#include <string>
#include <windows.h>

namespace varnel::platform {

namespace {

bool usable(HANDLE stream)
{
    return stream != nullptr && stream != INVALID_HANDLE_VALUE && GetFileType(stream) != FILE_TYPE_UNKNOWN;
}

// The program is of the window subsystem, so a start from Explorer or the
// Task Scheduler opens no console. Whatever standard handles the starter
// handed over (a redirection, a pipe) are used as they are; a start from a
// console without redirection hands over none, and the line then goes to
// the starter's console, attached only while it is written, so that a
// Ctrl+C typed there later does not end the window.
class Stream {
public:
    explicit Stream(DWORD which) : m_handle(GetStdHandle(which))
    {
        if (usable(m_handle))
            return;
        m_handle = nullptr;
        m_attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
        // Wine attaches a program of the window subsystem to its starter's
        // console by itself, so the attachment may fail and the console
        // still be there.
        m_console = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, 0, nullptr);
        if (m_console != INVALID_HANDLE_VALUE)
            m_handle = m_console;
    }
    ~Stream()
    {
        if (m_console != INVALID_HANDLE_VALUE)
            CloseHandle(m_console);
        if (m_attached)
            FreeConsole();
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    HANDLE handle() const { return m_handle; }

private:
    HANDLE m_handle;
    HANDLE m_console = INVALID_HANDLE_VALUE;
    bool m_attached = false;
};

// One line with CR LF, as Windows consoles and log files expect it. False
// when nobody receives the stream at all (no handle and no console).
bool writeLine(DWORD which, std::string_view text)
{
    const Stream output(which);
    const HANDLE stream = output.handle();
    if (stream == nullptr)
        return false;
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
            return true;
        done += written;
    }
    return true;
}

} // namespace

void printErrorLine(std::string_view text, LineKind kind)
{
    // A scheduled task's standard error goes nowhere: what kept the run from
    // its job is written where an administrator looks for it.
    if (!writeLine(STD_ERROR_HANDLE, text))
        reportToEventLog(text, kind);
}

void printErrorLineAndLog(std::string_view text, LineKind kind)
{
    (void)writeLine(STD_ERROR_HANDLE, text);
    reportToEventLog(text, kind);
}

void printOutputLine(std::string_view text) { (void)writeLine(STD_OUTPUT_HANDLE, text); }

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

std::string errorCodeText(int code) { return systemErrorText(static_cast<unsigned long>(code)); }

bool isMissingFile(const SystemError& error)
{
    return error.kind == SystemError::Kind::system
        && (error.code == ERROR_FILE_NOT_FOUND || error.code == ERROR_PATH_NOT_FOUND);
}

std::string_view guideName() { return "readme.txt"; }

std::string_view trustedLinkOwner() { return "an administrator"; }

} // namespace varnel::platform
