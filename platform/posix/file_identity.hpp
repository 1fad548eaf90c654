#pragma once

#include "platform/file.hpp"

#include <sys/stat.h>

namespace varnel::platform {

// The identity of the file `status` describes: its device and inode.
[[nodiscard]] inline FileIdentity identityOf(const struct stat& status)
{
    return FileIdentity(static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino));
}

} // namespace varnel::platform
