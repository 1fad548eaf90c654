#include "platform/text_file.hpp"

#include "platform/win32/file_handle.hpp"

#include <windows.h>

namespace varnel::platform {

Result<std::string> readTextFile(std::string_view name, std::size_t limit)
{
    const std::string path(name);
    const OwnedHandle file(
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        return SystemError::fromCode(static_cast<int>(GetLastError()));
    // Never a device such as CON or a named pipe, whose read may wait for ever.
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        return SystemError::fromCode(ERROR_INVALID_FUNCTION);
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < limit) {
        DWORD n = 0;
        if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr))
            return SystemError::fromCode(static_cast<int>(GetLastError()));
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    if (bytes.size() > limit)
        bytes.resize(limit);
    return bytes;
}

bool folderExists(std::string_view name)
{
    const DWORD attributes = GetFileAttributesA(std::string(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace varnel::platform
