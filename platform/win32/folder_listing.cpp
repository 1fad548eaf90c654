#include "platform/folder_listing.hpp"

#include <windows.h>

namespace varnel::platform {

namespace {

// The search of one folder's entries, ended when it goes away.
class FolderSearch {
public:
    FolderSearch(const std::string& pattern, WIN32_FIND_DATAA& found)
        : m_handle(FindFirstFileA(pattern.c_str(), &found))
    {
    }
    FolderSearch(const FolderSearch&) = delete;
    FolderSearch& operator=(const FolderSearch&) = delete;
    ~FolderSearch()
    {
        if (started())
            FindClose(m_handle);
    }
    [[nodiscard]] bool started() const { return m_handle != INVALID_HANDLE_VALUE; }
    [[nodiscard]] HANDLE handle() const { return m_handle; }

private:
    HANDLE m_handle;
};

std::string withSeparator(std::string_view folder)
{
    std::string path(folder.empty() ? "." : folder);
    if (path.back() != '\\' && path.back() != '/' && path.back() != ':')
        path += '\\';
    return path;
}

} // namespace

Result<std::vector<std::string>> listFolderNames(std::string_view folder)
{
    // A name that is not a folder lists as nothing rather than failing; say so.
    const std::string path = withSeparator(folder);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return SystemError::fromCode(static_cast<int>(GetLastError()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return SystemError::fromCode(ERROR_DIRECTORY);
    WIN32_FIND_DATAA found{};
    const FolderSearch search(path + "*", found);
    std::vector<std::string> names;
    if (!search.started()) {
        // A drive's root folder has no "." entry: empty, it finds nothing.
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND)
            return names;
        return SystemError::fromCode(static_cast<int>(code));
    }
    do {
        const std::string_view name = found.cFileName;
        if (name != "." && name != "..")
            names.emplace_back(name);
    } while (FindNextFileA(search.handle(), &found));
    // A listing cut short by a failing read would hide names: no listing.
    if (GetLastError() != ERROR_NO_MORE_FILES)
        return SystemError::fromCode(static_cast<int>(GetLastError()));
    return names;
}

} // namespace varnel::platform
