#include "platform/file.hpp"

#include "platform/path.hpp"
#include "platform/posix/exclusive_open.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace varnel::platform {

namespace {

// Other tools end text files with this byte; the first new line replaces it.
constexpr char endOfFileMark = 0x1A;
constexpr std::size_t bufferLimit = 8192;

FileIdentity identityOf(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// The checks every file we open for our own work must pass before it is
// touched: a regular file with a write permission bit, held by nobody else.
Status checkOpened(int descriptor, const struct stat& status, FileLock lock)
{
    if (S_ISDIR(status.st_mode))
        return SystemError{EISDIR};
    if (!S_ISREG(status.st_mode))
        return SystemError{EINVAL};
    // Root may write anything; a file without write bits is read-only all
    // the same, as on the system this was designed for.
    if ((status.st_mode & 0222) == 0)
        return SystemError{EACCES};
    if (lock == FileLock::holdWhileOpen && flock(descriptor, LOCK_EX | LOCK_NB) != 0)
        return SystemError{errno == EWOULDBLOCK ? heldByOtherProcess : errno};
    return testNobodyElseHasOpen(descriptor, identityOf(status));
}

// Opens `name` with `flags` and checks it; the descriptor is closed on failure.
Result<int> openChecked(std::string_view name, int flags, FileLock lock, struct stat& status)
{
    // O_NONBLOCK: a lease held by another process fails the open at once
    // instead of making it wait; it does not change regular file I/O.
    const int descriptor = ::open(hostPath(name).c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return SystemError{errno == EWOULDBLOCK ? heldByOtherProcess : errno};
    Status checked = fstat(descriptor, &status) == 0 ? checkOpened(descriptor, status, lock) : SystemError{errno};
    if (!checked) {
        ::close(descriptor);
        return checked.error();
    }
    return descriptor;
}

} // namespace

Result<File> File::openUnshared(std::string_view name, FileLock lock)
{
    struct stat status { };
    Result<int> descriptor = openChecked(name, O_RDWR, lock, status);
    if (!descriptor)
        return descriptor.error();
    return File(*descriptor, static_cast<std::int64_t>(status.st_size), identityOf(status));
}

File::File(int descriptor, std::int64_t size, FileIdentity identity)
    : m_descriptor(descriptor), m_size(size), m_writeOffset(size), m_identity(identity)
{
}

File::File(File&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1)), m_size(other.m_size), m_writeOffset(other.m_writeOffset),
      m_endMarkChecked(other.m_endMarkChecked), m_identity(other.m_identity), m_buffer(std::move(other.m_buffer))
{
}

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close(CloseMode::plain);
        m_descriptor = std::exchange(other.m_descriptor, -1);
        m_size = other.m_size;
        m_writeOffset = other.m_writeOffset;
        m_endMarkChecked = other.m_endMarkChecked;
        m_identity = other.m_identity;
        m_buffer = std::move(other.m_buffer);
    }
    return *this;
}

File::~File() { close(CloseMode::plain); }

void File::appendLine(std::string_view text)
{
    if (!m_endMarkChecked) {
        m_endMarkChecked = true;
        char last = 0;
        if (m_writeOffset > 0 && pread(m_descriptor, &last, 1, m_writeOffset - 1) == 1 && last == endOfFileMark)
            --m_writeOffset;
    }
    m_buffer.append(text);
    m_buffer.append("\r\n");
    if (m_buffer.size() >= bufferLimit)
        flush();
}

Status File::flush()
{
    std::string_view pending = m_buffer;
    Status result;
    while (!pending.empty()) {
        const ssize_t written = pwrite(m_descriptor, pending.data(), pending.size(), m_writeOffset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // A failed write loses these lines; later ones are still tried.
            result = SystemError{written < 0 ? errno : EIO};
            break;
        }
        m_writeOffset += written;
        pending.remove_prefix(static_cast<std::size_t>(written));
    }
    m_buffer.clear();
    return result;
}

Status File::empty()
{
    m_buffer.clear();
    if (ftruncate(m_descriptor, 0) != 0)
        return SystemError{errno};
    m_size = 0;
    m_writeOffset = 0;
    return {};
}

Status File::close(CloseMode mode)
{
    if (m_descriptor < 0)
        return {};
    Status result = flush();
    if (mode == CloseMode::commitToDevice && fsync(m_descriptor) != 0 && result)
        result = SystemError{errno};
    // Closing drops the lock as well.
    if (::close(std::exchange(m_descriptor, -1)) != 0 && result)
        result = SystemError{errno};
    return result;
}

Status createOrReplace(std::string_view name)
{
    // Never O_TRUNC: the file is emptied only after the checks have shown
    // that nobody else holds it.
    struct stat status { };
    Result<int> descriptor = openChecked(name, O_WRONLY | O_CREAT, FileLock::holdWhileOpen, status);
    if (!descriptor)
        return descriptor.error();
    Status result;
    if (status.st_size != 0 && ftruncate(*descriptor, 0) != 0)
        result = SystemError{errno};
    ::close(*descriptor);
    return result;
}

Status deleteMeasuredFile(std::string_view name, FileIdentity measured)
{
    const std::string path = hostPath(name);
    struct stat status { };
    if (stat(path.c_str(), &status) != 0)
        return SystemError{errno};
    if (identityOf(status) != measured)
        return SystemError{swappedMeanwhile};
    if (unlink(path.c_str()) != 0)
        return SystemError{errno};
    return {};
}

} // namespace varnel::platform
