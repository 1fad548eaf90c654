/*
 * Looks for the reason a file cannot be written by trying the steps in turn: the read-only
 * attribute, a new file in the same folder, then opening the file itself for writing. The first
 * that fails gives the text, so the order decides which reason a person sees.
 */
#include "platform/write_check.hpp"

#include "platform/error_text.hpp"

#include <windows.h>

namespace varnel::platform {

std::string whyNotWritable(std::string_view fileName)
{
    const std::string path(fileName);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return path + " is read-only";
    // The new content goes into a new file beside it first.
    const std::size_t separator = path.find_last_of("\\/");
    // A bare name means the current folder; C:\VARNEL.INI gives C: here, and the backslash added
    // below makes it the root again.
    const std::string folder = separator == std::string::npos ? "." : path.substr(0, separator);
    const std::string probe = folder + "\\varnel-write-check-" + std::to_string(GetCurrentProcessId()) + ".tmp";
    // Closing the handle also deletes the trial file.
    const HANDLE created = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return "cannot create a file in " + folder + ": " + errorCodeText(static_cast<int>(GetLastError()));
    CloseHandle(created);
    // Another program may hold the file without sharing it.
    if (exists) {
        // OPEN_EXISTING neither creates nor empties the file, so its content survives the trial.
        const HANDLE opened = CreateFileA(path.c_str(), GENERIC_WRITE,
            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (opened == INVALID_HANDLE_VALUE)
            return "cannot open " + path + ": " + errorCodeText(static_cast<int>(GetLastError()));
        CloseHandle(opened);
    }
    return {};
}

} // namespace varnel::platform
