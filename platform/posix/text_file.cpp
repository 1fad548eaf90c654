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

Status replaceFileWith(std::string_view name, std::string_view bytes)
{
    const std::string target = hostPath(name);
    std::string temporary;
    OwnedFd fd;
    for (int attempt = 0; attempt < 100 && !fd.valid(); ++attempt) {
        temporary = target + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(attempt);
        fd = OwnedFd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!fd.valid() && errno != EEXIST)
            return SystemError::fromCode(errno);
    }
    if (!fd.valid())
        return SystemError::fromCode(EEXIST);
    const auto failed = [&](int code) {
        (void)fd.close();
        ::unlink(temporary.c_str());
        return Status(SystemError::fromCode(code));
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return failed(n < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd.get()) != 0)
        return failed(errno);
    if (const Status closed = fd.close(); !closed)
        return failed(closed.error().code);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        return failed(errno);
    return {};
}

bool folderExists(std::string_view name)
{
    struct stat seen { };
    return ::stat(hostPath(name).c_str(), &seen) == 0 && S_ISDIR(seen.st_mode);
}

} // namespace varnel::platform
