#pragma once

#include "platform/posix/owned_fd.hpp"
#include "platform/posix/private_lock.hpp"
#include "platform/posix/profile_file.hpp"

#include <chrono>
#include <string>
#include <string_view>

// The locked, atomic replacement of the settings file.
namespace varnel::platform::profile_file {

// An exclusive lock on the directory holding the settings file, held for
// the life of the object. The directory, not the file, because every write
// renames a new inode over the file, so a lock on the file would be left
// behind on the old inode while the next writer locks the new one. It is a
// private lock named after the directory's full path, which no other user
// can take. Where the directory cannot be opened, no private lock can be
// taken, or another run of this user keeps it for longer than the wait
// allows, writes go on unlocked: still atomic, and the version check before
// the rename keeps every other writer's change.
class DirectoryLock {
public:
    // Waits at most `longest` for the lock. Closing the directory releases it.
    DirectoryLock(const std::string& directory, std::chrono::milliseconds longest);

    // The open directory (to flush a rename) or -1.
    [[nodiscard]] int fd() const { return m_fd.get(); }

    // Whether the lock is really held.
    [[nodiscard]] bool held() const { return m_held; }

    // Whether another process still held it when the wait ran out.
    [[nodiscard]] bool waitRanOut() const { return m_waitRanOut; }

    // What held it when the wait ran out, for a person.
    [[nodiscard]] const std::string& holder() const { return m_lock.reason(); }

private:
    OwnedFd m_fd;
    PrivateLock m_lock;
    bool m_held = false;
    bool m_waitRanOut = false;
};

enum class ReplaceOutcome {
    replaced,
    // The file on disk is no longer the version the new bytes were computed
    // from (another program saved it meanwhile); nothing was changed.
    moved,
    failed,
};

// Replaces (or creates) `path` with `bytes` atomically: a temporary file in
// the same directory is written, flushed to the device and exchanged with
// the file at `path` (renamed over it where the file system cannot exchange).
// Only while that file is still `existing`, the version the bytes were
// computed from (for a new file: while there is none): otherwise `moved`, and
// another program's save made meanwhile stays. An existing file's permission
// bits (and, where allowed, owner) are kept; a new file gets 0666 less the
// umask. A crash leaves the old or the new file, and perhaps a temporary one,
// which the next locked write removes.
[[nodiscard]] ReplaceOutcome replaceAtomically(
    const std::string& path, std::string_view bytes, const FileContent* existing, const DirectoryLock& lock);

} // namespace varnel::platform::profile_file
