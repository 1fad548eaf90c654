#pragma once

#include "platform/file.hpp"

#include <fcntl.h>
#include <string>
#include <sys/stat.h>

namespace varnel::platform {

// The identity of the file `status` describes: its device and inode.
[[nodiscard]] inline FileIdentity identityOf(const struct stat& status)
{
    return FileIdentity(static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino));
}

// Whether the name `path` itself, not followed through a link, is the file
// `identity` names: false when nothing is there.
[[nodiscard]] inline bool sameFile(const std::string& path, FileIdentity identity)
{
    struct stat status { };
    return lstat(path.c_str(), &status) == 0 && identityOf(status) == identity;
}

// Whether `name` in the folder open at `folder`, not followed through a
// link, is the file `identity` names: false when nothing is there.
[[nodiscard]] inline bool sameFileAt(int folder, const std::string& name, FileIdentity identity)
{
    struct stat status { };
    return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && identityOf(status) == identity;
}

} // namespace varnel::platform
