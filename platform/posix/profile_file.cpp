/*
 * Reads a settings file whole, along with the metadata that identifies its version, and works out
 * which path a write must replace and whether that write is permitted. A version taken by path and
 * one taken during a read come from the same stat fields, so comparing them shows whether the file
 * has changed since it was read. The write check takes the content of an earlier read. No state is
 * kept between calls.
 */
#include "platform/posix/profile_file.hpp"

#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::platform::profile_file {
namespace {

FileVersion versionFrom(const struct stat& status)
{
    return {status.st_dev, status.st_ino, status.st_size, static_cast<long long>(status.st_mtim.tv_sec),
        status.st_mtim.tv_nsec};
}

bool readAll(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count == 0)
            return true;
        // An interrupted read (EINTR) passes both count tests and is tried again; bytes already
        // appended stay.
        if (count < 0 && errno != EINTR)
            return false;
        if (count > 0)
            bytes.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace

std::optional<FileVersion> versionOf(const std::string& path)
{
    struct stat status { };
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return versionFrom(status);
}

ReadResult readWholeFile(const std::string& path)
{
    // Non-blocking, so a FIFO put in the file's place cannot hang the program.
    OwnedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid())
        return {errno == ENOENT ? ReadOutcome::missing : ReadOutcome::failed, {}};
    // Asking the descriptor, not the path, ties the checks and metadata to the file being read,
    // even if the path is replaced meanwhile.
    struct stat status { };
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > maxSettingsFileSize)
        return {ReadOutcome::failed, {}};
    ReadResult result{ReadOutcome::read, {}};
    result.content.bytes.reserve(static_cast<std::size_t>(status.st_size));
    if (!readAll(fd.get(), result.content.bytes))
        return {ReadOutcome::failed, {}};
    // This status predates the read, so a write during it leaves the older version here and a
    // later versionOf can differ.
    result.content.version = versionFrom(status);
    result.content.mode = status.st_mode;
    result.content.owner = status.st_uid;
    result.content.group = status.st_gid;
    return result;
}

std::optional<std::string> resolveLinks(const std::string& path)
{
    std::string current = path;
    // The last look must find the target: 39 links in a chain resolve, 40 give nullopt.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status { };
        if (::lstat(current.c_str(), &status) != 0)
            return errno == ENOENT ? std::optional(current) : std::nullopt;
        if (!S_ISLNK(status.st_mode))
            return current;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        // readlink cuts long targets silently, so a full buffer counts as failure. Refusing zero
        // keeps front() below valid.
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return std::nullopt;
        // For example, /etc/app/a.ini linking to ../b.ini becomes /etc/app/../b.ini.
        const std::string link(target, static_cast<std::size_t>(length));
        // A relative target is relative to the link's own directory.
        current = (link.front() == '/' || current.find('/') == std::string::npos) ? link
                                                                                  : directoryOf(current) + "/" + link;
    }
    return std::nullopt;
}

bool mayWrite(const std::string& path, const FileContent& existing)
{
    if ((existing.mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return false;
    // AT_EACCESS checks the effective user and group, which opening a file uses too.
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string directoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a" the substr below would give an empty string.
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

} // namespace varnel::platform::profile_file
