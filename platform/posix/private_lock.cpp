#include "platform/posix/private_lock.hpp"

#include "platform/error_text.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/folder_of.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

constexpr long pollMilliseconds = 10;
constexpr std::size_t readableTail = 40;

bool isOwnFolder(const struct stat& status, uid_t self) { return S_ISDIR(status.st_mode) && status.st_uid == self; }

bool hasGroupOrOtherWrite(const struct stat& status) { return (status.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// The folder a place starts from: nobody but this user or root may change
// what is in it, or a sticky bit keeps others from moving this user's
// folders out of it.
OwnedFd openBase(const std::string& base, uid_t self, std::string& reason)
{
    OwnedFd folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat status { };
    if (!folder.valid() || fstat(folder.get(), &status) != 0) {
        reason = "cannot open " + base + ": " + errorCodeText(errno);
        return OwnedFd();
    }
    if ((status.st_uid != self && status.st_uid != 0)
        || (hasGroupOrOtherWrite(status) && (status.st_mode & S_ISVTX) == 0)) {
        reason = base + " may be changed by other users";
        return OwnedFd();
    }
    return folder;
}

// The folder `name` in `parent`, made mode 0700 when missing; it must be
// this user's own directory, not a link. The last folder of a place loses
// any group or other bits; one on the way must have no group or other write.
OwnedFd openOwnFolder(
    int parent, const std::string& shownPath, const std::string& name, uid_t self, bool last, std::string& reason)
{
    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    OwnedFd folder(::openat(parent, name.c_str(), folderFlags));
    if (!folder.valid() && errno == ENOENT) {
        if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "cannot make " + shownPath + ": " + errorCodeText(errno);
            return OwnedFd();
        }
        folder = OwnedFd(::openat(parent, name.c_str(), folderFlags));
    }
    struct stat status { };
    if (!folder.valid() || fstat(folder.get(), &status) != 0) {
        reason = "cannot open " + shownPath + ": " + errorCodeText(errno);
        return OwnedFd();
    }
    // A folder that someone else made first is theirs to fill with locks.
    if (!isOwnFolder(status, self)) {
        reason = shownPath + " belongs to another user";
        return OwnedFd();
    }
    if (!last && hasGroupOrOtherWrite(status)) {
        reason = shownPath + " may be written by other users";
        return OwnedFd();
    }
    if (last && (status.st_mode & 077) != 0 && fchmod(folder.get(), 0700) != 0) {
        reason = "cannot make " + shownPath + " private: " + errorCodeText(errno);
        return OwnedFd();
    }
    return folder;
}

// The home folder the system gives this user, not one the environment names,
// so that every start of the user agrees on it.
std::string homeFolder(uid_t self)
{
    const passwd* entry = getpwuid(self);
    return entry != nullptr && entry->pw_dir != nullptr && entry->pw_dir[0] == '/' ? entry->pw_dir : "";
}

// The command name of process `pid`, as ps shows it.
std::string commandName(long pid)
{
    std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/comm").c_str(), "re");
    if (file == nullptr)
        return {};
    char name[64] = {};
    const bool read = std::fgets(name, sizeof name, file) != nullptr;
    std::fclose(file);
    std::string text = read ? name : "";
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// Which process holds an flock on the file `status` describes, from the
// kernel's table of locks.
std::string lockHolder(const struct stat& status)
{
    std::FILE* locks = std::fopen("/proc/locks", "re");
    if (locks == nullptr)
        return "another process of this user";
    char line[256];
    long holder = 0;
    while (holder == 0 && std::fgets(line, sizeof line, locks) != nullptr) {
        char type[16] = {};
        long pid = 0;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        // The starred fields are not counted, which leaves five. The line of a waiter has "->"
        // before FLOCK, which shifts the fields so that %ld meets a word and the line is passed
        // over. The device numbers are hex, the inode decimal.
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%llu", type, &pid, &major, &minor, &inode) == 5
            && std::strcmp(type, "FLOCK") == 0 && major == ::major(status.st_dev) && minor == ::minor(status.st_dev)
            && inode == status.st_ino)
            holder = pid;
    }
    std::fclose(locks);
    if (holder <= 0)
        return "another process of this user";
    const std::string name = commandName(holder);
    return "process " + std::to_string(holder) + (name.empty() ? "" : " (" + name + ")");
}

void pause(long milliseconds)
{
    timespec interval{0, milliseconds * 1000000L};
    // After a signal, interval holds the time not yet slept, so the next round sleeps only the
    // rest. The nanoseconds must stay below one second, so milliseconds must stay below 1000.
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR) { }
}

} // namespace

std::vector<LockPlace> lockPlaces(uid_t self, std::string_view guarded)
{
    std::vector<LockPlace> places;
    const std::string user = std::to_string(self);
    // Root's folder is shared by no user; a user's is inside their own
    // runtime folder or, without one, a folder of their own in /tmp.
    if (self == 0) {
        places.push_back({"/run", {"varnel"}});
    } else if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        places.push_back({runtime, {"varnel"}});
    } else {
        const std::string userRuntime = "/run/user/" + user;
        struct stat status { };
        if (lstat(userRuntime.c_str(), &status) == 0 && isOwnFolder(status, self))
            places.push_back({userRuntime, {"varnel"}});
        else
            places.push_back({"/tmp", {"varnel-" + user}});
    }
    // Where that place is taken by someone else, or missing: places that
    // only this user can make.
    if (const std::string home = homeFolder(self); !home.empty())
        places.push_back({home, {".cache", "varnel"}});
    places.push_back({folderOf(guarded), {".varnel-locks-" + user}});
    return places;
}

OwnedFd openLockFolder(const std::vector<LockPlace>& places, std::string& reason)
{
    const uid_t self = geteuid();
    std::string reasons;
    for (const LockPlace& place : places) {
        std::string why;
        OwnedFd folder = openBase(place.base, self, why);
        std::string shown = place.base;
        for (std::size_t i = 0; folder.valid() && i < place.folders.size(); ++i) {
            shown += (shown.ends_with('/') ? "" : "/") + place.folders[i];
            folder = openOwnFolder(folder.get(), shown, place.folders[i], self, i + 1 == place.folders.size(), why);
        }
        if (folder.valid())
            return folder;
        reasons += (reasons.empty() ? "" : "; ") + why;
    }
    reason = "no private place for the lock: " + reasons;
    return OwnedFd();
}

OwnedFd openPrivateLockFolder(std::string_view guarded, std::string& reason)
{
    return openLockFolder(lockPlaces(geteuid(), guarded), reason);
}

std::string privateLockName(std::string_view kind, std::string_view fullPath)
{
    // The hash takes in the path before the tail is cut and its characters replaced, so "/a/x y"
    // and "/a/x_y" differ here though their tails end up alike. Runs that must exclude each other
    // have to build the same name.
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : fullPath) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    const std::size_t slash = fullPath.rfind('/');
    std::string_view tail = slash == std::string_view::npos ? fullPath : fullPath.substr(slash + 1);
    if (tail.size() > readableTail)
        tail = tail.substr(tail.size() - readableTail);
    std::string name(kind);
    name += '-';
    for (int shift = 60; shift >= 0; shift -= 4)
        name += "0123456789abcdef"[(hash >> shift) & 0xF];
    name += '-';
    for (const char c : tail)
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-'
            ? c
            : '_';
    return name + ".lock";
}

namespace {

bool isOwnLockFile(const struct stat& status, uid_t self)
{
    return S_ISREG(status.st_mode) && status.st_uid == self && status.st_nlink == 1;
}

// The lock file `name` in `folder`, a regular file of this user's own.
// Anything else under the name (planted while the folder was open to other
// users, before it was made private) is removed and the file made anew, so
// nobody else holds the lock the run waits for.
OwnedFd openLockFile(int folder, const std::string& name, std::string& reason)
{
    const uid_t self = geteuid();
    constexpr int fileFlags = O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    for (int attempt = 0; attempt < 3; ++attempt) {
        OwnedFd file(::openat(folder, name.c_str(), fileFlags, 0600));
        struct stat status { };
        if (file.valid() && fstat(file.get(), &status) == 0 && isOwnLockFile(status, self))
            return file;
        if (!file.valid() && errno != ELOOP && errno != EISDIR && errno != ENXIO && errno != EACCES) {
            reason = "cannot open the lock file " + name + ": " + errorCodeText(errno);
            return OwnedFd();
        }
        struct stat found { };
        if (fstatat(folder, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 || isOwnLockFile(found, self))
            continue; // another start of this user made it meanwhile
        if (unlinkat(folder, name.c_str(), S_ISDIR(found.st_mode) ? AT_REMOVEDIR : 0) != 0 && errno != ENOENT) {
            reason = "cannot remove " + name + ", which is not this user's lock file: " + errorCodeText(errno);
            return OwnedFd();
        }
    }
    reason = "the lock file " + name + " keeps being replaced";
    return OwnedFd();
}

// Whether the name still leads to the file locked: one that was replaced
// meanwhile is no longer the lock the others take.
bool stillNamed(int folder, const std::string& name, int file)
{
    struct stat named { };
    struct stat locked { };
    return fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && fstat(file, &locked) == 0
        && identityOf(named) == identityOf(locked);
}

} // namespace

PrivateLock PrivateLock::acquire(std::string_view kind, std::string_view fullPath, std::chrono::milliseconds longest)
{
    return acquireAmong(lockPlaces(geteuid(), fullPath), kind, fullPath, longest);
}

PrivateLock PrivateLock::acquireAmong(const std::vector<LockPlace>& places, std::string_view kind,
    std::string_view fullPath, std::chrono::milliseconds longest)
{
    PrivateLock lock;
    const OwnedFd folder = openLockFolder(places, lock.m_reason);
    if (!folder.valid())
        return lock;
    const std::string name = privateLockName(kind, fullPath);
    for (long waited = 0;; waited += pollMilliseconds) {
        OwnedFd file = openLockFile(folder.get(), name, lock.m_reason);
        if (!file.valid())
            return lock;
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            if (stillNamed(folder.get(), name, file.get())) {
                lock.m_reason.clear();
                lock.m_file = std::move(file);
                return lock;
            }
        } else if (errno != EWOULDBLOCK && errno != EINTR) {
            lock.m_reason = "cannot lock " + name + ": " + errorCodeText(errno);
            return lock;
        }
        if (waited >= longest.count()) {
            struct stat status { };
            const std::string holder
                = fstat(file.get(), &status) == 0 ? lockHolder(status) : "another process of this user";
            lock.m_waitRanOut = true;
            lock.m_reason = holder + " held it for all of " + std::to_string(longest.count()) + " ms";
            return lock;
        }
        pause(pollMilliseconds);
    }
}

} // namespace varnel::platform
