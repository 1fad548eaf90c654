#include "platform/file.hpp"

#include "platform/console.hpp"
#include "platform/open_file.hpp"
#include "platform/win32/file_handle.hpp"
#include "platform/win32/links_on_the_way.hpp"
#include "platform/win32/upper_case.hpp"

#include <optional>
#include <windows.h>

namespace varnel::platform {

namespace {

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

// A 32-bit program on 64-bit Windows sees most of System32 redirected to
// SysWOW64 (a few folders, LogFiles among them, are left alone): a file that
// is there for every 64-bit program is missing for this one. Said only when
// the file really is there, seen through the Sysnative alias.
void explainRedirection(const std::string& name)
{
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        return;
    char full[MAX_PATH * 2];
    char system[MAX_PATH];
    char windows[MAX_PATH];
    char* filePart = nullptr;
    const DWORD fullLength = GetFullPathNameA(name.c_str(), sizeof full, full, &filePart);
    const UINT systemLength = GetSystemDirectoryA(system, sizeof system);
    const UINT windowsLength = GetWindowsDirectoryA(windows, sizeof windows);
    if (fullLength == 0 || fullLength >= sizeof full || systemLength == 0 || systemLength >= sizeof system
        || windowsLength == 0 || windowsLength >= sizeof windows)
        return;
    const std::string_view path(full, fullLength);
    if (path.size() <= systemLength || path[systemLength] != '\\'
        || CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, full, static_cast<int>(systemLength), system,
               static_cast<int>(systemLength))
            != CSTR_EQUAL)
        return;
    const std::string native
        = std::string(windows, windowsLength) + "\\Sysnative" + std::string(path.substr(systemLength));
    if (GetFileAttributesA(native.c_str()) == INVALID_FILE_ATTRIBUTES)
        return;
    printErrorLine("Varnel: " + name + " is there for 64-bit programs only: Windows shows this 32-bit program "
        + std::string(system, systemLength) + " redirected to SysWOW64; use the 64-bit varnel.exe");
}

// Opens `name` for reading and writing, shared with nobody, and checks it.
Result<OwnedHandle> openChecked(std::string_view name, DWORD disposition, BY_HANDLE_FILE_INFORMATION& information)
{
    const std::string path(name);
    if (namesDevice(path))
        return SystemError::fromCode(ERROR_INVALID_NAME);
    OwnedHandle handle(CreateFileA(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.valid()) {
        const SystemError error = lastError();
        if (const DWORD code = GetLastError(); code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
            explainRedirection(path);
        return error;
    }
    if (Status checked = checkOpened(handle.get(), information); !checked)
        return checked.error();
    return handle;
}

// Marks the file behind `handle` for deletion; it goes when the handle
// closes.
bool markForDeletion(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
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

bool setLength(HANDLE file, std::int64_t length)
{
    LARGE_INTEGER at{};
    at.QuadPart = length;
    return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && SetEndOfFile(file);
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
struct File::Handle : OpenFile {
    Handle(OwnedHandle opened, std::int64_t size) : OpenFile(size), file(std::move(opened)) { }
    // No one to report to here: close() is how a caller learns of a failure.
    ~Handle() override { flush(); }

    OwnedHandle file;
    std::string name; // for deleteMeasured()
    // Opened with delete access on the name itself, not through a link: the
    // deletion marks this very handle.
    bool deletable = false;

    Status commitToDevice() override { return FlushFileBuffers(file.get()) ? Status() : lastError(); }
    Status closeHandle() override { return file.close() ? Status() : lastError(); }

protected:
    Result<std::size_t> writeAt(std::int64_t offset, std::string_view bytes) override
    {
        OVERLAPPED where = at(offset);
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, &where) || written == 0)
            return written == 0 && GetLastError() == ERROR_SUCCESS ? SystemError::fromCode(ERROR_DISK_FULL)
                                                                   : lastError();
        return static_cast<std::size_t>(written);
    }

    void cutTo(std::int64_t length) override { (void)setLength(file.get(), length); }

    // The file is open unshared: no other process can write to it meanwhile,
    // so the offsets stay right.
    bool writeAtEndFromNowOn() override { return false; }

    std::optional<char> byteAt(std::int64_t offset) override
    {
        char byte = 0;
        DWORD read = 0;
        OVERLAPPED where = at(offset);
        if (!ReadFile(file.get(), &byte, 1, &read, &where) || read != 1)
            return std::nullopt;
        return byte;
    }
};

Result<File> File::openUnshared(std::string_view name, Links links)
{
    // The unshared open itself keeps every other process out until the
    // close. A junction needs no privilege to be made: on the way to a file
    // the program writes, only links of this account, SYSTEM or the
    // Administrators group are followed.
    if (links == Links::followTrusted && untrustedLinkOnTheWay(std::string(name)))
        return untrustedLink;
    BY_HANDLE_FILE_INFORMATION information{};
    Result<OwnedHandle> handle = openChecked(name, OPEN_EXISTING, information);
    if (!handle)
        return handle.error();
    const std::int64_t size = sizeOf(information);
    return File(std::make_unique<Handle>(std::move(*handle), size), size, identityOf(information));
}

Result<File> File::openToMeasure(std::string_view name)
{
    // With delete access as well, so that a deletion marks this same handle:
    // held unshared from the measurement to the deletion, it is exactly the
    // file measured and nobody can have opened it meanwhile, with no second
    // open and no identity to compare (its identity is not asked for: the
    // query of the volume serial is the dearest call of a measurement). The
    // name itself is opened, as the deletion would open it; a link, or a
    // file whose delete access is refused, is measured through the plain
    // open and deleted as before.
    const std::string path(name);
    if (untrustedLinkOnTheWay(path))
        return untrustedLink;
    if (!namesDevice(path)) {
        OwnedHandle opened(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
            FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        FILE_ATTRIBUTE_TAG_INFO tag{};
        LARGE_INTEGER size{};
        if (opened.valid() && GetFileType(opened.get()) == FILE_TYPE_DISK
            && GetFileInformationByHandleEx(opened.get(), FileAttributeTagInfo, &tag, sizeof tag)
            && !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) && GetFileSizeEx(opened.get(), &size)) {
            if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                return SystemError::fromCode(ERROR_DIRECTORY);
            if (tag.FileAttributes & FILE_ATTRIBUTE_READONLY)
                return SystemError::fromCode(ERROR_ACCESS_DENIED);
            File file(std::make_unique<Handle>(std::move(opened), size.QuadPart), size.QuadPart, FileIdentity());
            file.handle().name = name;
            file.handle().deletable = true;
            return file;
        }
    }
    Result<File> file = openUnshared(name, Links::followTrusted);
    if (file)
        file->handle().name = name;
    return file;
}

Status File::deleteMeasured()
{
    if (!m_handle)
        return SystemError::fromCode(ERROR_INVALID_HANDLE);
    if (handle().deletable) {
        // Unshared since the measurement, so nobody wrote to it; the size is
        // looked at all the same, as the second open would have.
        LARGE_INTEGER size{};
        Status marked;
        if (!GetFileSizeEx(handle().file.get(), &size))
            marked = lastError();
        else if (size.QuadPart != m_size)
            marked = swappedMeanwhile;
        else if (!markForDeletion(handle().file.get()))
            marked = lastError();
        const Status closed = close(CloseMode::plain);
        return !marked ? marked : closed;
    }
    // Without delete access on this handle it is closed, and the deletion
    // opens the very file measured again, unshared, with it.
    const std::string name = handle().name;
    if (const Status closed = close(CloseMode::plain); !closed)
        return closed;
    return deleteMeasuredFile(name, m_identity, m_size);
}

File::Handle& File::handle() const { return static_cast<Handle&>(*m_handle); }

Status createOrReplace(std::string_view name)
{
    // In capitals, as the program has always created it; the file system
    // finds it under any case.
    std::string upper(name);
    upperCaseInPlace(upper);
    if (namesDevice(upper))
        return SystemError::fromCode(ERROR_INVALID_NAME);
    if (untrustedLinkOnTheWay(upper))
        return untrustedLink;
    // A file already there is checked (a disk file, not read-only, held by
    // nobody) and deleted on that same handle, so a hard link keeps the old
    // content; only when it cannot be deleted is it emptied in place.
    OwnedHandle existing(CreateFileA(upper.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, OPEN_EXISTING,
        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (existing.valid()) {
        BY_HANDLE_FILE_INFORMATION information{};
        if (Status checked = checkOpened(existing.get(), information); !checked)
            return checked.error();
        if (!markForDeletion(existing.get()))
            return setLength(existing.get(), 0) ? Status() : lastError();
        if (!existing.close())
            return lastError();
    } else if (const DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
        return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION
            ? heldByOtherProcess
            : SystemError::fromCode(static_cast<int>(error));
    }
    // Made only where no file is: one that appeared meanwhile is another
    // program's and is left alone.
    OwnedHandle created(
        CreateFileA(upper.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!created.valid())
        return lastError();
    return created.close() ? Status() : lastError();
}

Status deleteMeasuredFile(std::string_view name, FileIdentity measured, std::int64_t measuredSize)
{
    // The very file measured, opened unshared for deletion and marked on that
    // same handle: no name lookup between the check and the deletion, and
    // nobody can hold it meanwhile. A symbolic link is opened itself and is
    // neither removed nor followed.
    const std::string path(name);
    if (untrustedLinkOnTheWay(path))
        return untrustedLink;
    OwnedHandle handle(CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle.valid())
        return lastError();
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle.get(), &information))
        return lastError();
    if (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return namedThroughLink;
    if (identityOf(information) != measured || sizeOf(information) != measuredSize)
        return swappedMeanwhile;
    if (!markForDeletion(handle.get()))
        return lastError();
    return handle.close() ? Status() : lastError();
}

std::string describeUntrustedLink(std::string_view name)
{
    const std::optional<RefusedLink> link = untrustedLinkOnTheWay(std::string(name));
    if (!link)
        return {};
    return link->path + ", a junction or symbolic link of " + link->owner;
}

// The deletion marks the measured handle itself and never sets a file aside.
std::vector<SetAsideLeftover> settleSetAsideLeftovers(std::string_view, LeftoverAction) { return {}; }

} // namespace varnel::platform
