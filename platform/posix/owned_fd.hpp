#pragma once

#include "platform/result.hpp"

#include <dirent.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <utility>

namespace varnel::platform {

// An open file descriptor, closed when the object goes away: the one owner
// of descriptors in the POSIX layer.
class OwnedFd {
public:
    OwnedFd() = default;
    explicit OwnedFd(int fd) : m_fd(fd) { }
    ~OwnedFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OwnedFd(OwnedFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) { }
    OwnedFd& operator=(OwnedFd other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }

    // Gives the descriptor up to a new owner (fdopendir, for one).
    [[nodiscard]] int release() { return std::exchange(m_fd, -1); }

    // Closes now; a failure here can be a late write error.
    [[nodiscard]] Status close()
    {
        if (::close(std::exchange(m_fd, -1)) != 0)
            return SystemError::fromCode(errno);
        return {};
    }

private:
    int m_fd = -1;
};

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
