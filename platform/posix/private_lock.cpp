/*
 * Takes an exclusive flock on a file named after a path, in a folder kept for one user.
 * PrivateLock::acquire opens and checks the folder, opens the lock file relative to it and polls
 * until the lock is taken, an error comes up or the time is used up. A lock in hand lives in
 * m_file alone; each failure leaves that empty and puts its reason in m_reason. /proc/locks is
 * read only after the wait ran out, to name the holder.
 */
#include "platform/posix/private_lock.hpp"

#include "platform/error_text.hpp"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

constexpr long pollMilliseconds = 10;
constexpr std::size_t readableTail = 40;

// Root's folder is shared by no user; a user's is inside their own runtime
// folder (or, without one, a folder of their own in /tmp, which others can
// neither remove nor enter).
std::string privateFolder(uid_t self)
{
    if (self == 0)
        return "/run/varnel";
    // An empty or relative value is passed over; a relative one would give each working directory
    // a lock folder of its own.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/varnel";
    // Without the variable, user 1000 still gets /run/user/1000/varnel, where XDG_RUNTIME_DIR
    // usually points, so runs with and without it meet at one lock.
    const std::string userRuntime = "/run/user/" + std::to_string(self);
    struct stat status { };
    if (lstat(userRuntime.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == self)
        return userRuntime + "/varnel";
    return "/tmp/varnel-" + std::to_string(self);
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

OwnedFd openPrivateLockFolder(std::string& reason)
{
    const uid_t self = geteuid();
    const std::string folder = privateFolder(self);
    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    OwnedFd directory(::open(folder.c_str(), folderFlags));
    if (!directory.valid() && errno == ENOENT) {
        // EEXIST means another run made the folder since the open above; the checks below judge it
        // like any other.
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "cannot make the lock folder " + folder + ": " + errorCodeText(errno);
            return OwnedFd();
        }
        directory = OwnedFd(::open(folder.c_str(), folderFlags));
    }
    struct stat status { };
    // Owner and mode come from the open descriptor, not the path, so they belong to the very
    // folder that is handed back.
    if (!directory.valid() || fstat(directory.get(), &status) != 0) {
        reason = "cannot open the lock folder " + folder + ": " + errorCodeText(errno);
        return OwnedFd();
    }
    // A folder that someone else made first is theirs to fill with locks.
    if (status.st_uid != self) {
        reason = "the lock folder " + folder + " belongs to another user";
        return OwnedFd();
    }
    if ((status.st_mode & 077) != 0 && fchmod(directory.get(), 0700) != 0) {
        reason = "cannot make the lock folder " + folder + " private: " + errorCodeText(errno);
        return OwnedFd();
    }
    return directory;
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

PrivateLock PrivateLock::acquire(std::string_view kind, std::string_view fullPath, std::chrono::milliseconds longest)
{
    PrivateLock lock;
    const OwnedFd folder = openPrivateLockFolder(lock.m_reason);
    if (!folder.valid())
        return lock;
    const std::string name = privateLockName(kind, fullPath);
    // Only this user can have made anything in the folder, so whatever
    // opens under the name is the lock file.
    OwnedFd file(::openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!file.valid()) {
        lock.m_reason = "cannot open the lock file " + name + ": " + errorCodeText(errno);
        return lock;
    }
    // The first try comes before any pause: 0 ms means one try, 50 ms means six, after 0, 10, 20,
    // 30, 40 and 50 ms of pauses.
    for (long waited = 0;; waited += pollMilliseconds) {
        if (::flock(file.get(), LOCK_EX | LOCK_NB) == 0) {
            lock.m_file = std::move(file);
            return lock;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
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
