#include "platform/posix/late_lines.hpp"

#include "platform/console.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_handle.hpp"
#include "platform/posix/file_identity.hpp"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

void pauseBriefly()
{
    timespec interval{0, 1000000L};
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR) { }
}

// Appends the bytes `descriptor` holds from `from` on to the file at `path`,
// made as `old` was when there is none.
std::int64_t appendTail(const MeasuredFile& file, const OwnedFd& descriptor, std::int64_t from)
{
    const struct stat& old = file.status;
    struct stat now { };
    if (fstat(descriptor.get(), &now) != 0 || now.st_size <= from)
        return 0;
    std::string tail(static_cast<std::size_t>(now.st_size - from), '\0');
    const ssize_t read = pread(descriptor.get(), tail.data(), tail.size(), from);
    if (read <= 0)
        return 0;
    tail.resize(static_cast<std::size_t>(read));
    const OwnedFd target(openat(file.folder.get(), file.name.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, old.st_mode & 07777));
    if (!target.valid())
        return 0;
    struct stat made { };
    if (effectiveUser() == 0 && fstat(target.get(), &made) == 0 && made.st_uid == 0 && old.st_uid != 0)
        (void)fchown(target.get(), old.st_uid, old.st_gid);
    return write(target.get(), tail.data(), tail.size()) == static_cast<ssize_t>(tail.size())
        ? static_cast<std::int64_t>(tail.size())
        : 0;
}

} // namespace

void keepLateLines(const MeasuredFile& file, const OwnedFd& descriptor, std::int64_t measuredSize)
{
    const struct stat& old = file.status;
    const std::string& path = file.path;
    // Its open goes on once the lease is dropped: first it shows among the
    // open files, then it lets go again.
    const auto othersHoldIt = [&] { return !testOtherDescriptors(identityOf(old), descriptor.get()).ok(); };
    int waited = 0;
    for (; waited < 100 && !othersHoldIt(); ++waited)
        pauseBriefly();
    for (; waited < 1000 && othersHoldIt(); ++waited)
        pauseBriefly();
    const std::int64_t kept = appendTail(file, descriptor, measuredSize);
    printErrorLine("Varnel: a program opened " + path + " while it was deleted; the " + std::to_string(kept)
        + " bytes it wrote to it then were added to " + path);
}

} // namespace varnel::platform
