#include "platform/text_file.hpp"

#include "platform/path.hpp"
#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::platform {

Result<std::string> readTextFile(std::string_view name, std::size_t limit)
{
    // Without blocking: a FIFO under the name must not stop the run.
    const OwnedFd fd(::open(hostPath(name).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid())
        return SystemError::fromCode(errno);
    struct stat seen { };
    if (::fstat(fd.get(), &seen) != 0)
        return SystemError::fromCode(errno);
    if (S_ISDIR(seen.st_mode))
        return SystemError::fromCode(EISDIR);
    if (!S_ISREG(seen.st_mode))
        return SystemError::fromCode(EINVAL);
    std::string bytes;
    char buffer[16384];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return SystemError::fromCode(errno);
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    if (bytes.size() > limit)
        bytes.resize(limit);
    return bytes;
}

bool folderExists(std::string_view name)
{
    struct stat seen { };
    return ::stat(hostPath(name).c_str(), &seen) == 0 && S_ISDIR(seen.st_mode);
}

} // namespace varnel::platform
