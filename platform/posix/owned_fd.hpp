#pragma once

#include "platform/owned.hpp"
#include "platform/result.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace varnel::platform {

// A file descriptor's part in Owned.
struct Descriptors {
    using Value = int;
    static constexpr int empty = -1;
    [[nodiscard]] static bool isOpen(int fd) { return fd >= 0; }
    [[nodiscard]] static Status close(int fd)
    {
        if (::close(fd) != 0)
            return SystemError::fromCode(errno);
        return {};
    }
};

// An open file descriptor, closed when the object goes away: the one owner
// of descriptors in the POSIX layer.
using OwnedFd = Owned<Descriptors>;

struct DirectoryStreamCloser {
    void operator()(DIR* stream) const { ::closedir(stream); }
};

// A directory's entries being read, closed with its descriptor.
using DirectoryStream = std::unique_ptr<DIR, DirectoryStreamCloser>;

// The entries of the directory open at `fd`; empty when they cannot be read
// (the descriptor is closed then too).
[[nodiscard]] inline DirectoryStream openDirectoryStream(OwnedFd fd)
{
    if (!fd.valid())
        return nullptr;
    DIR* stream = ::fdopendir(fd.get());
    if (stream)
        (void)fd.release(); // now owned by the stream, closed by closedir
    return DirectoryStream(stream);
}

} // namespace varnel::platform
