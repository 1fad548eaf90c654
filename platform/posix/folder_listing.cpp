/*
 * Reads the entry names of one folder through a directory stream and returns them in the order the
 * system gives, or the error that stopped it.
 */
#include "platform/folder_listing.hpp"

#include "platform/path.hpp"
#include "platform/posix/owned_fd.hpp"

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace varnel::platform {

Result<std::vector<std::string>> listFolderNames(std::string_view folder)
{
    // An empty name lists the current folder, since opening "" would fail with ENOENT.
    const std::string path = folder.empty() ? std::string(".") : hostPath(folder);
    OwnedFd descriptor(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!descriptor.valid())
        return SystemError::fromCode(errno);
    const DirectoryStream stream = openDirectoryStream(std::move(descriptor));
    if (!stream)
        return SystemError::fromCode(errno);
    std::vector<std::string> names;
    // readdir returns null both at the end and on failure, so only an errno zeroed before each
    // call tells them apart.
    errno = 0;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
        errno = 0;
    }
    // A listing cut short by a failing read would hide names: no listing.
    if (errno != 0)
        return SystemError::fromCode(errno);
    return names;
}

} // namespace varnel::platform
