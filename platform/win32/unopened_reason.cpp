#include "platform/unopened_reason.hpp"

#include "platform/console.hpp"

#include <windows.h>

namespace varnel::platform {

std::string unopenedReason(std::string_view name, const SystemError& error)
{
    const DWORD attributes = GetFileAttributesA(std::string(name).c_str());
    const bool looked = attributes != INVALID_FILE_ATTRIBUTES;
    if (error.kind == SystemError::Kind::system) {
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
