#include "platform/settings_file/posix/profile_replace.hpp"

#include "platform/posix/file_identity.hpp"
#include "platform/posix/owned_fd.hpp"
#include "platform/settings_file/posix/profile_file.hpp"
#include "platform/settings_file/profile_files.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::platform::profile_file {
namespace {

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// The old file's permission bits and, where the system lets us, its owner.
bool keepMetadata(int fd, const ProfileFileContent& existing)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return false;
    const auto owner = static_cast<uid_t>(existing.owner);
    const auto group = static_cast<gid_t>(existing.group);
    if ((status.st_uid != owner || status.st_gid != group) && ::fchown(fd, owner, group) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), group); // the group alone may still be allowed
    return ::fchmod(fd, existing.attributes & 07777) == 0;
}

std::optional<ProfileFileVersion> filled(int fd, std::string_view bytes, const ProfileFileContent* existing)
{
    if (existing && !keepMetadata(fd, *existing))
        return std::nullopt;
    struct stat status { };
    if (!writeAll(fd, bytes) || ::fsync(fd) != 0 || ::fstat(fd, &status) != 0)
        return std::nullopt;
    return ProfileFileVersion{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
        status.st_size, static_cast<std::int64_t>(status.st_mtim.tv_sec), status.st_mtim.tv_nsec};
}

// Another program saved the file between our read and our exchange, and its
// save now stands under `temporary`: it goes back under the name, ours goes.
void putBack(const std::string& temporary, const std::string& path, const struct stat& ours)
{
    struct stat theirs { };
    if (::lstat(temporary.c_str(), &theirs) != 0)
        return;
    for (int round = 0; round < 2; ++round) {
        if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
            (void)::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE);
            return;
        }
        // Ours, or the one just brought back when a newer save took the
        // name in between and has now got it again.
        if (sameFile(temporary, identityOf(ours)) || (round == 1 && sameFile(temporary, identityOf(theirs)))) {
            ::unlink(temporary.c_str());
            return;
        }
    }
}

ReplaceOutcome createIn(const std::string& temporary, const std::string& path)
{
    if (renameToFreeName(temporary, path))
        return ReplaceOutcome::replaced;
    const int error = errno;
    ::unlink(temporary.c_str());
    return error == EEXIST ? ReplaceOutcome::moved : ReplaceOutcome::failed;
}

// Exchanged, then checked: no moment remains in which another program's save
// could be renamed over the file and then undone by ours.
ReplaceOutcome exchangeIn(const std::string& temporary, const std::string& path, const ProfileFileContent& existing)
{
    struct stat ours { };
    if (::lstat(temporary.c_str(), &ours) != 0) {
        ::unlink(temporary.c_str());
        return ReplaceOutcome::failed;
    }
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (error == EINVAL && stillTheVersion(path, existing) && ::rename(temporary.c_str(), path.c_str()) == 0)
            return ReplaceOutcome::replaced; // a file system without exchange: checked just before instead
        ::unlink(temporary.c_str());
        return error == EINVAL || error == ENOENT ? ReplaceOutcome::moved : ReplaceOutcome::failed;
    }
    // An editor saving in place would go on writing into the old file once
    // ours has its name.
    if (stillTheVersion(temporary, existing) && !openForWriting(temporary)) {
        ::unlink(temporary.c_str()); // the old version
        return ReplaceOutcome::replaced;
    }
    putBack(temporary, path, ours);
    return ReplaceOutcome::moved;
}

// The rename itself must reach the device too, or a crash could bring the
// old file back.
void flushDirectoryOf(const std::string& path)
{
    const std::string directory = splitPath(path, "/").directory;
    const OwnedFd fd(::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid())
        (void)::fsync(fd.get());
}

} // namespace

DirectoryLock::DirectoryLock(const std::string& directory, std::chrono::milliseconds longest)
    : m_fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!m_fd.valid())
        return;
    // Not an flock on the directory itself: anyone who may read it could
    // take that one and make every run wait.
    char resolved[PATH_MAX];
    const std::string fullPath = ::realpath(directory.c_str(), resolved) != nullptr ? resolved : directory;
    m_lock = PrivateLock::acquire("settings", fullPath, longest);
    m_held = m_lock.held();
    m_waitRanOut = m_lock.waitRanOut();
}

// Created owner-only when it is to replace a file, whose permission bits
// (and, where allowed, owner) it then gets; a new file gets 0666 less the
// umask.
TemporaryWrite writeTemporary(const std::string& temporary, std::string_view bytes, const ProfileFileContent* existing)
{
    OwnedFd fd(::open(
        temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, existing ? S_IRUSR | S_IWUSR : 0666));
    if (!fd.valid())
        return {errno == EEXIST ? TemporaryOutcome::nameTaken : TemporaryOutcome::failed, {}};
    const std::optional<ProfileFileVersion> version = filled(fd.get(), bytes, existing);
    if (!version || !fd.close().ok()) {
        ::unlink(temporary.c_str());
        return {TemporaryOutcome::failed, {}};
    }
    return {TemporaryOutcome::written, *version};
}

// Exchanged with the file there (renamed over it where the file system
// cannot exchange); a new file is only renamed to a free name.
ReplaceOutcome replace(const std::string& temporary, const std::string& path, const ProfileFileContent* existing)
{
    const ReplaceOutcome outcome = existing ? exchangeIn(temporary, path, *existing) : createIn(temporary, path);
    if (outcome == ReplaceOutcome::replaced)
        flushDirectoryOf(path);
    return outcome;
}

bool renameToFreeName(const std::string& from, const std::string& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without RENAME_NOREPLACE: a link is made only to a free
    // name, then the old name goes.
    if (::link(from.c_str(), to.c_str()) != 0)
        return false;
    ::unlink(from.c_str());
    return true;
}

} // namespace varnel::platform::profile_file
