#include "platform/unopened_reason.hpp"

#include "platform/console.hpp"
#include "platform/shown_path.hpp"

#include <windows.h>

namespace varnel::platform {

namespace {

// Whether `name` opens as something other than a file on a disk (NUL, CON,
// COM1, a pipe); opened for no access at all, so nothing is touched.
bool isDevice(const std::string& name)
{
    const HANDLE handle = CreateFileA(name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const bool device = GetFileType(handle) != FILE_TYPE_DISK;
    CloseHandle(handle);
    return device;
}

} // namespace

std::string unopenedReason(std::string_view name, const SystemError& error)
{
    const DWORD attributes = GetFileAttributesA(std::string(name).c_str());
    const bool looked = attributes != INVALID_FILE_ATTRIBUTES;
    if (error.kind == SystemError::Kind::system) {
        // A reserved name (NUL, CON, COM1) is a device in every folder.
        if (absolutePath(name).starts_with("\\\\.\\") || isDevice(std::string(name)))
            return "it is a device, not a file on a disk";
        if (looked && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return "it is a directory";
        if (looked && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
            return "it has the read-only attribute";
        if (error.code == ERROR_ACCESS_DENIED)
            return "no write permission for this account";
        if (error.code == ERROR_WRITE_PROTECT)
            return "it is on a write-protected medium";
        if (error.code == ERROR_FILENAME_EXCED_RANGE || error.code == ERROR_BUFFER_OVERFLOW)
            return "its name is too long for the system";
    }
    return errorText(error);
}

} // namespace varnel::platform
