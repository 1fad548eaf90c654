#pragma once

#include "platform/posix/owned_fd.hpp"
#include "platform/posix/private_lock.hpp"

#include <chrono>
#include <string>

// The lock of the settings file's writers.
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

} // namespace varnel::platform::profile_file
