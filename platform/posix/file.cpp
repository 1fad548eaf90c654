#include "platform/file.hpp"

#include "platform/path.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/owned_fd.hpp"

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

SystemError lastError() { return SystemError::fromCode(errno); }

// The checks every file we open for our own work must pass before it is
// touched: a regular file with a write permission bit, held by nobody else.
Status checkOpened(const OwnedFd& descriptor, const struct stat& status, FileLock lock)
{
    if (S_ISDIR(status.st_mode))
        return SystemError::fromCode(EISDIR);
    if (!S_ISREG(status.st_mode))
        return SystemError::fromCode(EINVAL);
    // Root may write anything; a file without write bits is read-only all
    // the same, as it is on Windows.
    if ((status.st_mode & 0222) == 0)
        return SystemError::fromCode(EACCES);
    if (lock == FileLock::holdWhileOpen && flock(descriptor.get(), LOCK_EX | LOCK_NB) != 0)
        return errno == EWOULDBLOCK ? heldByOtherProcess : lastError();
    return testNobodyElseHasOpen(descriptor.get(), identityOf(status));
}

// Opens `name` with `flags` and checks it; the descriptor is closed on failure.
Result<OwnedFd> openChecked(std::string_view name, int flags, FileLock lock, struct stat& status)
{
    // O_NONBLOCK: a lease held by another process fails the open at once
    // instead of making it wait; it does not change regular file I/O.
    OwnedFd descriptor(::open(hostPath(name).c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (!descriptor.valid())
        return errno == EWOULDBLOCK ? heldByOtherProcess : lastError();
    Status checked = fstat(descriptor.get(), &status) == 0 ? checkOpened(descriptor, status, lock) : lastError();
    if (!checked)
        return checked.error();
    return descriptor;
}

} // namespace

// The descriptor with the lines not yet written. Going away, it writes them
// and closes, dropping the lock.
struct File::Handle {
    OwnedFd descriptor;
    std::int64_t writeOffset = 0;
    bool endMarkChecked = false;
    std::string buffer;

    // No one to report to here: close() is how a caller learns of a failure.
    ~Handle() { (void)flush(); }

    Status flush()
    {
        std::string_view pending = buffer;
        Status result;
        while (!pending.empty()) {
            const ssize_t written = pwrite(descriptor.get(), pending.data(), pending.size(), writeOffset);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A failed write loses these lines; later ones are still tried.
                result = SystemError::fromCode(written < 0 ? errno : EIO);
                break;
            }
            writeOffset += written;
            pending.remove_prefix(static_cast<std::size_t>(written));
        }
        buffer.clear();
        return result;
    }
};

Result<File> File::openUnshared(std::string_view name, FileLock lock)
{
    struct stat status { };
    Result<OwnedFd> descriptor = openChecked(name, O_RDWR, lock, status);
    if (!descriptor)
        return descriptor.error();
    const auto size = static_cast<std::int64_t>(status.st_size);
    auto handle = std::make_unique<Handle>();
    handle->descriptor = std::move(*descriptor);
    handle->writeOffset = size;
    return File(std::move(handle), size, identityOf(status));
}

File::File(std::unique_ptr<Handle> handle, std::int64_t size, FileIdentity identity)
    : m_handle(std::move(handle)), m_size(size), m_identity(identity)
{
}

File::File(File&& other) noexcept = default;
File& File::operator=(File&& other) noexcept = default;
File::~File() = default;

void File::appendLine(std::string_view text)
{
    if (!m_handle)
        return;
    Handle& handle = *m_handle;
    if (!handle.endMarkChecked) {
        handle.endMarkChecked = true;
        char last = 0;
        if (handle.writeOffset > 0 && pread(handle.descriptor.get(), &last, 1, handle.writeOffset - 1) == 1
            && last == endOfFileMark)
            --handle.writeOffset;
    }
    handle.buffer.append(text);
    handle.buffer.append("\r\n");
    // A failed write is reported by close(); the lines after it are still tried.
    if (handle.buffer.size() >= bufferLimit)
        (void)handle.flush();
}

Status File::discardContent()
{
    if (!m_handle)
        return SystemError::fromCode(EBADF);
    m_handle->buffer.clear();
    if (ftruncate(m_handle->descriptor.get(), 0) != 0)
        return lastError();
    m_size = 0;
    m_handle->writeOffset = 0;
    return {};
}

Status File::close(CloseMode mode)
{
    if (!m_handle)
        return {};
    const std::unique_ptr<Handle> handle = std::move(m_handle);
    Status result = handle->flush();
    if (mode == CloseMode::commitToDevice && fsync(handle->descriptor.get()) != 0 && result)
        result = lastError();
    // Closing drops the lock as well.
    const Status closed = handle->descriptor.close();
    return result ? closed : result;
}

Status createOrReplace(std::string_view name)
{
    // Never O_TRUNC: the file is emptied only after the checks have shown
    // that nobody else holds it.
    struct stat status { };
    Result<OwnedFd> descriptor = openChecked(name, O_WRONLY | O_CREAT, FileLock::holdWhileOpen, status);
    if (!descriptor)
        return descriptor.error();
    if (status.st_size != 0 && ftruncate(descriptor->get(), 0) != 0)
        return lastError();
    return {};
}

Status deleteMeasuredFile(std::string_view name, FileIdentity measured)
{
    const std::string path = hostPath(name);
    struct stat status { };
    if (stat(path.c_str(), &status) != 0)
        return lastError();
    if (identityOf(status) != measured)
        return swappedMeanwhile;
    if (unlink(path.c_str()) != 0)
        return lastError();
    return {};
}

} // namespace varnel::platform
