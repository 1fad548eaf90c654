#include "platform/file.hpp"

#include "platform/win32/file_handle.hpp"

#include <windows.h>

namespace varnel::platform {

namespace {

// Other tools end text files with this byte; the first new line replaces it.
constexpr char endOfFileMark = 0x1A;
constexpr std::size_t bufferLimit = 8192;

SystemError lastError()
{
    const DWORD code = GetLastError();
    if (code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION)
        return heldByOtherProcess;
    return SystemError::fromCode(static_cast<int>(code));
}

// Device names (NUL, CON, COM1, also with a folder or an extension) have a
// full path in the device namespace; they are refused before any open, as
// opening a serial port or a console already does something.
bool namesDevice(const std::string& name)
{
    char full[MAX_PATH * 2];
    char* filePart = nullptr;
    const DWORD length = GetFullPathNameA(name.c_str(), sizeof full, full, &filePart);
    if (length == 0 || length >= sizeof full)
        return false; // left to the open, which fails for it as it fails for the lookup
    return std::string_view(full, length).starts_with("\\\\.\\");
}

// The checks every file opened for our own work passes before it is
// touched: a regular disk file, not read-only (as root under Wine the
// system itself would not refuse the write).
Status checkOpened(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information)
{
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return SystemError::fromCode(ERROR_INVALID_FUNCTION);
    if (!GetFileInformationByHandle(handle, &information))
        return lastError();
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return SystemError::fromCode(ERROR_DIRECTORY);
    if (information.dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        return SystemError::fromCode(ERROR_ACCESS_DENIED);
    return {};
}

// Opens `name` for reading and writing, shared with nobody, and checks it.
Result<OwnedHandle> openChecked(std::string_view name, DWORD disposition, BY_HANDLE_FILE_INFORMATION& information)
{
    const std::string path(name);
    if (namesDevice(path))
        return SystemError::fromCode(ERROR_INVALID_NAME);
    OwnedHandle handle(CreateFileA(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid())
        return lastError();
    if (Status checked = checkOpened(handle.get(), information); !checked)
        return checked.error();
    return handle;
}

std::int64_t sizeOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    return static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow);
}

OVERLAPPED at(std::int64_t offset)
{
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset));
    where.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
    return where;
}

} // namespace

FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information)
{
    const std::uint64_t index
        = (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return FileIdentity(information.dwVolumeSerialNumber, index);
}

// The open file with the lines not yet written. Going away, it writes them
// and closes.
struct File::Handle {
    OwnedHandle file;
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
            OVERLAPPED where = at(writeOffset);
            DWORD written = 0;
            if (!WriteFile(file.get(), pending.data(), static_cast<DWORD>(pending.size()), &written, &where)
                || written == 0) {
                // A failed write loses these lines; later ones are still tried.
                result = lastError();
                break;
            }
            writeOffset += written;
            pending.remove_prefix(written);
        }
        buffer.clear();
        return result;
    }
};

Result<File> File::openUnshared(std::string_view name, Links)
{
    // The unshared open itself keeps every other process out until the
    // close. Links are followed as Windows follows them: creating one takes
    // a privilege that an ordinary user planting one in a log folder lacks.
    BY_HANDLE_FILE_INFORMATION information{};
    Result<OwnedHandle> handle = openChecked(name, OPEN_EXISTING, information);
    if (!handle)
        return handle.error();
    const std::int64_t size = sizeOf(information);
    auto state = std::make_unique<Handle>();
    state->file = std::move(*handle);
    state->writeOffset = size;
    return File(std::move(state), size, identityOf(information));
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
        DWORD read = 0;
        OVERLAPPED where = at(handle.writeOffset - 1);
        if (handle.writeOffset > 0 && ReadFile(handle.file.get(), &last, 1, &read, &where) && read == 1
            && last == endOfFileMark)
            --handle.writeOffset;
    }
    handle.buffer.append(text);
    handle.buffer.append("\r\n");
    // A failed write is reported by close(); the lines after it are still tried.
    if (handle.buffer.size() >= bufferLimit)
        (void)handle.flush();
}

Status File::close(CloseMode mode)
{
    if (!m_handle)
        return {};
    const std::unique_ptr<Handle> handle = std::move(m_handle);
    Status result = handle->flush();
    if (mode == CloseMode::commitToDevice && !FlushFileBuffers(handle->file.get()) && result)
        result = lastError();
    const Status closed = handle->file.close() ? Status() : lastError();
    return result ? closed : result;
}

Status createOrReplace(std::string_view name)
{
    // In capitals, as the program has always created it; the file system
    // finds it under any case. Emptied only after the checks have shown that
    // it is a disk file that nobody else holds.
    std::string upper(name);
    CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    BY_HANDLE_FILE_INFORMATION information{};
    Result<OwnedHandle> handle = openChecked(upper, OPEN_ALWAYS, information);
    if (!handle)
        return handle.error();
    if (sizeOf(information) != 0 && !SetEndOfFile(handle->get()))
        return lastError();
    return {};
}

Status deleteMeasuredFile(std::string_view name, FileIdentity measured, std::int64_t measuredSize)
{
    // The very file measured, opened unshared for deletion and marked on that
    // same handle: no name lookup between the check and the deletion, and
    // nobody can hold it meanwhile. A symbolic link is opened itself, so it
    // never matches the file measured through it and neither is removed.
    const std::string path(name);
    OwnedHandle handle(CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return lastError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information))
        return lastError();
    // The size too: a writer that added lines since the measurement would
    // lose them.
    if (identityOf(information) != measured || sizeOf(information) != measuredSize)
        return swappedMeanwhile;
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(handle.get(), FileDispositionInfo, &disposition, sizeof disposition))
        return lastError();
    return handle.close() ? Status() : lastError();
}

} // namespace varnel::platform
