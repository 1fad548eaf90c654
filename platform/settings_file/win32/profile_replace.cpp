#include "platform/settings_file/profile_files.hpp"
#include "platform/win32/file_handle.hpp"

#include <windows.h>

namespace varnel::platform::profile_file {
namespace {

// The attributes a replacement takes over; the read-only one never occurs
// (such a file is not written) and the others describe the old handle.
constexpr DWORD keptAttributes
    = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

std::optional<ProfileFileVersion> filled(HANDLE file, std::string_view bytes)
{
    DWORD written = 0;
    const bool whole = bytes.empty()
        || (WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)
            && written == bytes.size());
    BY_HANDLE_FILE_INFORMATION information{};
    if (!whole || !FlushFileBuffers(file) || !GetFileInformationByHandle(file, &information))
        return std::nullopt;
    const auto wide = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    return ProfileFileVersion{information.dwVolumeSerialNumber,
        wide(information.nFileIndexHigh, information.nFileIndexLow),
        static_cast<std::int64_t>(wide(information.nFileSizeHigh, information.nFileSizeLow)),
        static_cast<std::int64_t>(
            wide(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime)),
        0};
}

// The renaming request of SetFileInformationByHandle with flags (Windows 10
// and later), laid out as the system's FILE_RENAME_INFO.
struct RenameRequest {
    DWORD flags = 0;
    HANDLE rootDirectory = nullptr;
    DWORD fileNameLength = 0;
    WCHAR fileName[MAX_PATH] = {};
};
constexpr auto renameInfoWithFlags = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22); // FileRenameInfoEx
constexpr DWORD replaceIfExists = 0x1;
constexpr DWORD posixSemantics = 0x2;

enum class Rename { done, failed, unsupported };

// Renames the file open as `file` to `name` in its own directory, replacing
// a file there even while another program has that one open (shared for
// deletion), as POSIX's rename does.
Rename renameReplacingOpenFile(HANDLE file, const std::string& name)
{
    RenameRequest request;
    request.flags = replaceIfExists | posixSemantics;
    const int length
        = MultiByteToWideChar(CP_ACP, 0, name.data(), static_cast<int>(name.size()), request.fileName, MAX_PATH - 1);
    if (length <= 0)
        return Rename::unsupported;
    request.fileNameLength = static_cast<DWORD>(length) * sizeof(WCHAR);
    if (SetFileInformationByHandle(file, renameInfoWithFlags, &request, sizeof request))
        return Rename::done;
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION
            || error == ERROR_CALL_NOT_IMPLEMENTED
        ? Rename::unsupported
        : Rename::failed;
}

// One rename that replaces `path` by `temporary`, which lies beside it.
bool renameOver(const std::string& temporary, const std::string& path)
{
    const std::size_t separator = path.find_last_of("\\/:");
    const std::string name = separator == std::string::npos ? path : path.substr(separator + 1);
    OwnedHandle file(CreateFileA(temporary.c_str(), DELETE | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.valid()) {
        const Rename renamed = renameReplacingOpenFile(file.get(), name);
        if (renamed == Rename::done)
            return FlushFileBuffers(file.get()) || true;
        if (renamed == Rename::failed)
            return false;
    }
    file = OwnedHandle();
    return MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace

// The attributes of the file it replaces are copied to it before the rename.
TemporaryWrite writeTemporary(const std::string& temporary, std::string_view bytes, const ProfileFileContent* existing)
{
    OwnedHandle file(
        CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return {GetLastError() == ERROR_FILE_EXISTS ? TemporaryOutcome::nameTaken : TemporaryOutcome::failed, {}};
    const std::optional<ProfileFileVersion> version = filled(file.get(), bytes);
    const bool closed = file.close().ok();
    const DWORD attributes = existing ? existing->attributes & keptAttributes : 0;
    if (!version || !closed || (attributes && !SetFileAttributesA(temporary.c_str(), attributes))) {
        DeleteFileA(temporary.c_str());
        return {TemporaryOutcome::failed, {}};
    }
    return {TemporaryOutcome::written, *version};
}

// One rename that replaces the old file: unlike ReplaceFileA's several steps,
// it leaves the old file or the new one at every moment.
ReplaceOutcome replace(const std::string& temporary, const std::string& path, const ProfileFileContent* existing)
{
    if (!existing) {
        if (renameToFreeName(temporary, path))
            return ReplaceOutcome::replaced;
        const DWORD error = GetLastError();
        DeleteFileA(temporary.c_str());
        return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? ReplaceOutcome::moved
                                                                           : ReplaceOutcome::failed;
    }
    // No exchange on this system: an editor's save since our read is looked
    // for just before the rename.
    if (!stillTheVersion(path, *existing)) {
        DeleteFileA(temporary.c_str());
        return ReplaceOutcome::moved;
    }
    if (renameOver(temporary, path))
        return ReplaceOutcome::replaced;
    DeleteFileA(temporary.c_str());
    return ReplaceOutcome::failed;
}

bool renameToFreeName(const std::string& from, const std::string& to)
{
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
}

} // namespace varnel::platform::profile_file
