/*
 * Reads a file up to a limit, replaces a file as a whole, and tells whether a name is a folder. A
 * replacement is written in full under a temporary name beside the target, flushed and closed, and
 * then renamed over it, so a failure before the rename leaves the old content alone. Failures come
 * back as the system's error code.
 */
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
    // The limit is checked between blocks, so the last block may pass it and the excess is cut
    // afterwards: with a limit of 20000, a file of 40000 bytes is read to 32768 and cut to 20000.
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

Status replaceFileWith(std::string_view name, std::string_view bytes)
{
    const std::string target(name);
    std::string temporary;
    OwnedHandle file;
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
        temporary = target + ".tmp." + std::to_string(GetCurrentProcessId()) + "." + std::to_string(attempt);
        // CREATE_NEW refuses a name that exists, so no other file is overwritten; that one error
        // moves on to the next number, any other ends the attempt.
        file = OwnedHandle(
            CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() && GetLastError() != ERROR_FILE_EXISTS)
            return SystemError::fromCode(static_cast<int>(GetLastError()));
    }
    if (!file.valid())
        return SystemError::fromCode(ERROR_FILE_EXISTS);
    // The file is open without sharing, so it must be closed before it can be deleted. The code
    // arrives as an argument, read before these calls can change the last error.
    const auto failed = [&](DWORD code) {
        (void)file.close();
        DeleteFileA(temporary.c_str());
        return Status(SystemError::fromCode(static_cast<int>(code)));
    };
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD written = 0;
        if (!WriteFile(file.get(), bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &written, nullptr))
            return failed(GetLastError());
        if (written == 0)
            return failed(ERROR_DISK_FULL);
        done += written;
    }
    if (!FlushFileBuffers(file.get()))
        return failed(GetLastError());
    if (const Status closed = file.close(); !closed)
        return failed(static_cast<DWORD>(closed.error().code));
    // One rename that replaces the old file: a reader never finds none.
    if (!MoveFileExA(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return failed(GetLastError());
    return {};
}

bool folderExists(std::string_view name)
{
    const DWORD attributes = GetFileAttributesA(std::string(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace varnel::platform
