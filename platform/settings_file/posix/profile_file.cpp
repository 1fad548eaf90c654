#include "platform/settings_file/posix/profile_file.hpp"

#include "platform/error_text.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/owned_fd.hpp"
#include "platform/settings_file/profile_files.hpp"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::platform::profile_file {
namespace {

ProfileFileVersion versionFrom(const struct stat& status)
{
    return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino), status.st_size,
        static_cast<std::int64_t>(status.st_mtim.tv_sec), status.st_mtim.tv_nsec};
}

// Straight into `bytes`, sized for the file as it was looked at, to its end
// (it may have grown since): no buffer of its own deep in the stack, whose
// pages a start would pay for. Under a read lease nobody can write the file,
// so once its whole size has come, a read that gave less than was asked for
// ended at its end; without one the read goes on until it gives nothing.
bool readAll(int fd, std::string& bytes, std::size_t expected, bool sizeHolds)
{
    std::size_t used = 0;
    bytes.resize(expected + 1);
    for (;;) {
        if (used == bytes.size())
            bytes.resize(bytes.size() * 2);
        const std::size_t asked = bytes.size() - used;
        const ssize_t count = ::read(fd, bytes.data() + used, asked);
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            used += static_cast<std::size_t>(count);
        if (count == 0 || (sizeHolds && count > 0 && static_cast<std::size_t>(count) < asked && used >= expected)) {
            bytes.resize(used);
            return true;
        }
    }
}

enum class Lease { taken, refusedForWriter, unavailable };

// A read lease is refused exactly while another process has the file open
// for writing. Held while reading, it also makes a writer's open wait until
// the read is done.
Lease takeReadLease(int fd)
{
    quietLeaseBreaks(fd);
    if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
        return Lease::taken;
    return errno == EAGAIN || errno == EWOULDBLOCK ? Lease::refusedForWriter : Lease::unavailable;
}

} // namespace

std::optional<ProfileFileVersion> versionOf(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return versionFrom(status);
}

// A file that another process has open for writing is `held` when writers
// are refused; one under another process's write lease is `held` always.
ProfileFileRead readWholeFile(const std::string& path, Writers writers)
{
    // Non-blocking, so a FIFO put in the file's place cannot hang the program,
    // nor a write lease for the time the kernel gives its holder (the open
    // asks the holder to give it up; the next open may succeed).
    OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT)
            return {ProfileReadOutcome::missing, {}, {}};
        if (error == EWOULDBLOCK || error == EAGAIN)
            return {ProfileReadOutcome::held, {}, "another program holds a lease on it"};
        if (error == EACCES || error == EPERM)
            return {ProfileReadOutcome::unreadable, {}, errorCodeText(error)};
        return {ProfileReadOutcome::failed, {}, {}};
    }
    struct stat status { };
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maxSettingsFileSize)
        return {ProfileReadOutcome::failed, {}, {}};
    const Lease lease = writers == Writers::refused ? takeReadLease(fd.get()) : Lease::unavailable;
    if (lease == Lease::refusedForWriter)
        return {ProfileReadOutcome::held, {}, "another program has it open for writing"};
    ProfileFileRead result{ProfileReadOutcome::read, {}, {}};
    // The lease goes with the descriptor's close, right after the read.
    const bool read
        = readAll(fd.get(), result.content.bytes, static_cast<std::size_t>(status.st_size), lease == Lease::taken);
    if (!read)
        return {ProfileReadOutcome::unreadable, {}, errorCodeText(errno)};
    result.content.version = versionFrom(status);
    result.content.attributes = status.st_mode;
    result.content.owner = status.st_uid;
    result.content.group = status.st_gid;
    return result;
}

bool openForWriting(const std::string& path)
{
    const OwnedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return false;
    const Lease lease = takeReadLease(fd.get());
    if (lease == Lease::taken)
        (void)::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
    return lease == Lease::refusedForWriter;
}

// Symbolic links in the last component are followed, even to a target not
// yet created; nullopt for a link loop or an unreadable link.
std::optional<std::string> writeTarget(const std::string& path)
{
    std::string current = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status { };
        if (::lstat(current.c_str(), &status) != 0)
            return errno == ENOENT ? std::optional(current) : std::nullopt;
        if (!S_ISLNK(status.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return std::nullopt;
        const std::string link(target, static_cast<std::size_t>(length));
        // A relative target is relative to the link's own directory.
        current = link.front() == '/' ? link : splitPath(current, "/").directory + link;
    }
    return std::nullopt;
}

// A write permission bit (checked for root too), and write access.
bool mayWrite(const std::string& path, const ProfileFileContent& existing)
{
    if ((existing.attributes & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::vector<std::string> namesStartingWith(const std::string& directory, std::string_view prefix)
{
    std::vector<std::string> names;
    const DirectoryStream stream = openDirectoryStream(
        OwnedFd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!stream)
        return names;
    while (const dirent* entry = ::readdir(stream.get())) {
        const std::string_view name = entry->d_name;
        if (name.starts_with(prefix))
            names.emplace_back(name);
    }
    return names;
}

} // namespace varnel::platform::profile_file
