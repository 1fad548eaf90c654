#include "platform/write_check.hpp"

#include "platform/error_text.hpp"
#include "platform/path.hpp"
#include "platform/posix/folder_of.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

} // namespace

std::string whyNotWritable(std::string_view fileName)
{
    std::string path = hostPath(fileName);
    struct stat file { };
    const bool exists = stat(path.c_str(), &file) == 0;
    // A write goes to a link's target, beside it.
    if (char resolved[PATH_MAX]; exists && realpath(path.c_str(), resolved) != nullptr)
        path = resolved;
    if (exists && (file.st_mode & 0222) == 0)
        return path + " has no write permission";
    // The new content goes into a new file beside it first.
    const std::string folder = folderOf(path);
    const std::string probe = folder + "/.varnel-write-check-" + std::to_string(getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return "cannot create a file in " + folder + ": " + errorCodeText(errno);
    ::close(fd);
    ::unlink(probe.c_str());
    // Only the owner of a file (or of the folder) may replace it in a
    // sticky folder.
    struct stat parent { };
    const uid_t self = geteuid();
    if (exists && stat(folder.c_str(), &parent) == 0 && (parent.st_mode & S_ISVTX) != 0 && self != 0
        && file.st_uid != self && parent.st_uid != self)
        return path + " belongs to another user in the sticky folder " + folder;
    return {};
}

} // namespace varnel::platform
