#include "platform/settings_file/profile_files.hpp"
#include "platform/settings_file/win32/code_page.hpp"
#include "platform/win32/error_text.hpp"
#include "platform/win32/file_handle.hpp"

#include <windows.h>

namespace varnel::platform::profile_file {
namespace {

ProfileFileVersion versionFrom(const BY_HANDLE_FILE_INFORMATION& information)
{
    const auto wide = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    return {information.dwVolumeSerialNumber, wide(information.nFileIndexHigh, information.nFileIndexLow),
        static_cast<std::int64_t>(wide(information.nFileSizeHigh, information.nFileSizeLow)),
        static_cast<std::int64_t>(
            wide(information.ftLastWriteTime.dwHighDateTime, information.ftLastWriteTime.dwLowDateTime)),
        0};
}

bool isMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

OwnedHandle openForReading(const std::string& path)
{
    return OwnedHandle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool isDiskFile(HANDLE handle, BY_HANDLE_FILE_INFORMATION& information)
{
    return GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &information)
        && !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::optional<ProfileFileVersion> versionOf(const std::string& path)
{
    const OwnedHandle file = openForReading(path);
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file.valid() || !isDiskFile(file.get(), information))
        return std::nullopt;
    return versionFrom(information);
}

// Shared with everyone, so an editor that has the file open is no obstacle;
// Notepad would fail its save if a read denied it writing, so writers are
// not refused here. A program that does not share the file for reading
// keeps it `held`.
ProfileFileRead readWholeFile(const std::string& path, Writers)
{
    const OwnedHandle file = openForReading(path);
    if (!file.valid()) {
        const DWORD error = GetLastError();
        if (isMissing(error))
            return {ProfileReadOutcome::missing, {}, {}};
        if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
            return {ProfileReadOutcome::held, {}, "another program holds it without sharing it for reading"};
        // A folder of that name is refused the same way, and is no file.
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES
            && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return {ProfileReadOutcome::unreadable, {}, systemErrorText(error)};
        return {ProfileReadOutcome::failed, {}, {}};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!isDiskFile(file.get(), information))
        return {};
    const ProfileFileVersion version = versionFrom(information);
    if (version.size > maxSettingsFileSize)
        return {};
    ProfileFileRead result{ProfileReadOutcome::read,
        {std::string(static_cast<std::size_t>(version.size), '\0'), version, information.dwFileAttributes, 0, 0}, {}};
    std::string& bytes = result.content.bytes;
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD read = 0;
        if (!ReadFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &read, nullptr)) {
            const DWORD error = GetLastError();
            // Another program's lock on a range of it.
            if (error == ERROR_LOCK_VIOLATION)
                return {ProfileReadOutcome::held, {}, "another program has locked it"};
            return {ProfileReadOutcome::unreadable, {}, systemErrorText(error)};
        }
        if (read == 0)
            break; // shortened meanwhile: the version check before any replace catches it
        done += read;
    }
    bytes.resize(done);
    return result;
}

// Never with the read-only attribute, also where the system itself would let
// the write through (an administrator, or Wine run as root).
bool mayWrite(const std::string&, const ProfileFileContent& existing)
{
    return !(existing.attributes & FILE_ATTRIBUTE_READONLY);
}

std::vector<std::string> namesStartingWith(const std::string& directory, std::string_view prefix)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found{};
    const HANDLE search = FindFirstFileA((directory + std::string(prefix) + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::string_view name = found.cFileName;
        if (name.starts_with(prefix)) // a short name may match the pattern too
            names.emplace_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

void removeFile(const std::string& path) { DeleteFileA(path.c_str()); }

// The program holds its names in the ANSI code page, which the system's "A"
// functions take.
const profile::TextConversion* textConversion()
{
    static const AnsiCodePage codePage;
    return &codePage;
}

} // namespace varnel::platform::profile_file
