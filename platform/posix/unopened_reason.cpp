#include "platform/unopened_reason.hpp"

#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/posix/kernel_file_system.hpp"
#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace varnel::platform {

namespace {

bool onKernelFileSystemAt(const std::string& path, const struct stat& status)
{
    const OwnedFd looked(::open(path.c_str(), O_PATH | O_CLOEXEC));
    return looked.valid() && onKernelFileSystem(looked.get(), status);
}

} // namespace

std::string unopenedReason(std::string_view name, const SystemError& error)
{
    const std::string path = hostPath(name);
    struct stat status { };
    const bool looked = ::stat(path.c_str(), &status) == 0;
    if (error.kind == SystemError::Kind::system) {
        if (looked && S_ISDIR(status.st_mode))
            return "it is a directory";
        if (looked && !S_ISREG(status.st_mode))
            return "it is no regular file (a device, FIFO or socket)";
        if (error.code == EPERM && looked && onKernelFileSystemAt(path, status))
            return "it is on one of the kernel's own file systems";
        if (error.code == EACCES && looked && (status.st_mode & 0222) == 0)
            return "it has no write permission bit";
        if (error.code == EACCES)
            return "no write permission for this user";
        if (error.code == EROFS)
            return "it is on a read-only file system";
        if (error.code == ENAMETOOLONG)
            return "its name is too long for the system";
    }
    return errorText(error);
}

} // namespace varnel::platform
