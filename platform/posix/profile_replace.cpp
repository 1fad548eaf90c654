#include "platform/posix/profile_replace.hpp"

#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::platform::profile_file {
namespace {

constexpr std::string_view temporaryMark = ".new-";
constexpr std::size_t temporarySuffixLength = 8;

std::string baseNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string temporaryPrefix(const std::string& path) { return "." + baseNameOf(path) + std::string(temporaryMark); }

// Temporary files that a killed writer left behind. Only called under the
// directory lock: no other writer is between creating and renaming one then.
void removeLeftovers(const std::string& path, const DirectoryLock& lock)
{
    const DirectoryStream directory = openDirectoryStream(OwnedFd(::dup(lock.fd())));
    if (!directory)
        return;
    ::rewinddir(directory.get());
    const std::string prefix = temporaryPrefix(path);
    while (const dirent* entry = ::readdir(directory.get())) {
        const std::string_view name = entry->d_name;
        if (name.size() == prefix.size() + temporarySuffixLength && name.starts_with(prefix))
            ::unlinkat(lock.fd(), entry->d_name, 0);
    }
}

// A new, exclusively created file beside `path`. A hidden name that starts
// with the settings file's own name, so a leftover from a crash is easy to
// place; never the settings file's name itself.
OwnedFd createTemporary(const std::string& path, mode_t mode, std::string& temporaryPath)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device seed;
    std::minstd_rand random(seed());
    const std::string directory = directoryOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(temporarySuffixLength, 'x');
        for (char& c : suffix)
            c = letters[random() % (sizeof letters - 1)];
        temporaryPath = directory + "/" + temporaryPrefix(path) + suffix;
        OwnedFd fd(::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (fd.valid() || errno != EEXIST)
            return fd;
    }
    return OwnedFd();
}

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
bool keepMetadata(int fd, const FileContent& existing)
{
    struct stat status { };
    if (::fstat(fd, &status) != 0)
        return false;
    if ((status.st_uid != existing.owner || status.st_gid != existing.group)
        && ::fchown(fd, existing.owner, existing.group) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), existing.group); // the group alone may still be allowed
    return ::fchmod(fd, existing.mode & 07777) == 0;
}

bool fillTemporary(OwnedFd& fd, std::string_view bytes, const FileContent* existing)
{
    if (existing && !keepMetadata(fd.get(), *existing))
        return false;
    if (!writeAll(fd.get(), bytes) || ::fsync(fd.get()) != 0)
        return false;
    return fd.close().ok();
}

// The file at `path` is still the version `expected`: the same file, size,
// modification time and bytes.
bool stillTheVersion(const std::string& path, const FileContent& expected)
{
    const ReadResult now = readWholeFile(path);
    return now.outcome == ReadOutcome::read && now.content.version == expected.version
        && now.content.bytes == expected.bytes;
}

// Whether some process has the file open for writing: an editor saving in
// place, whose lines would go to the old file once ours has its name. A read
// lease is refused exactly then; where no lease can be taken (not the
// owner), nobody can tell and the answer is no.
bool openForWriting(const std::string& path)
{
    const OwnedFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
    if (!fd.valid())
        return false;
    // A lease break would be signalled; SIGURG is ignored, SIGIO would end us.
    (void)::fcntl(fd.get(), F_SETSIG, SIGURG);
    if (::fcntl(fd.get(), F_SETLEASE, F_RDLCK) == 0) {
        (void)::fcntl(fd.get(), F_SETLEASE, F_UNLCK);
        return false;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

bool sameFile(const std::string& path, const struct stat& file)
{
    struct stat status { };
    return ::lstat(path.c_str(), &status) == 0 && status.st_dev == file.st_dev && status.st_ino == file.st_ino;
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
        if (sameFile(temporary, ours) || (round == 1 && sameFile(temporary, theirs))) {
            ::unlink(temporary.c_str());
            return;
        }
    }
}

ReplaceOutcome createIn(const std::string& temporary, const std::string& path)
{
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        return ReplaceOutcome::replaced;
    const int error = errno;
    struct stat status { };
    if (error == EINVAL && ::lstat(path.c_str(), &status) != 0 && errno == ENOENT
        && ::rename(temporary.c_str(), path.c_str()) == 0)
        return ReplaceOutcome::replaced; // a file system without RENAME_NOREPLACE
    ::unlink(temporary.c_str());
    return error == EEXIST || error == EINVAL ? ReplaceOutcome::moved : ReplaceOutcome::failed;
}

// Exchanged, then checked: no moment remains in which another program's save
// could be renamed over the file and then undone by ours.
ReplaceOutcome exchangeIn(const std::string& temporary, const std::string& path, const FileContent& existing)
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
    if (stillTheVersion(temporary, existing) && !openForWriting(temporary)) {
        ::unlink(temporary.c_str()); // the old version
        return ReplaceOutcome::replaced;
    }
    putBack(temporary, path, ours);
    return ReplaceOutcome::moved;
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

ReplaceOutcome replaceAtomically(
    const std::string& path, std::string_view bytes, const FileContent* existing, const DirectoryLock& lock)
{
    // Created owner-only when replacing, so the content is never more open
    // than the old file was; a new file gets the usual 0666 less the umask.
    if (lock.held())
        removeLeftovers(path, lock);
    std::string temporaryPath;
    OwnedFd fd = createTemporary(path, existing ? S_IRUSR | S_IWUSR : 0666, temporaryPath);
    if (!fd.valid())
        return ReplaceOutcome::failed;
    if (!fillTemporary(fd, bytes, existing)) {
        ::unlink(temporaryPath.c_str());
        return ReplaceOutcome::failed;
    }
    const ReplaceOutcome outcome
        = existing ? exchangeIn(temporaryPath, path, *existing) : createIn(temporaryPath, path);
    // The rename itself must reach the device too, or a crash could bring the old file back.
    if (outcome == ReplaceOutcome::replaced && lock.fd() >= 0)
        (void)::fsync(lock.fd());
    return outcome;
}

} // namespace varnel::platform::profile_file
