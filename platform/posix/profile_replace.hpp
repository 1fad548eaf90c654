#pragma once

#include "platform/posix/owned_fd.hpp"
#include "platform/posix/profile_file.hpp"

#include <string>
#include <string_view>

// The locked, atomic replacement of the settings file.
namespace varnel::platform::profile_file {

// An exclusive flock on the directory holding the settings file, held for
// the life of the object. The directory, not the file, because every write
// renames a new inode over the file, so a lock on the file would be left
// behind on the old inode while the next writer locks the new one. Where the
// directory cannot be opened or locked (no read access, a file system
// without flock) writes go on unlocked: still atomic, only simultaneous
// writers of two keys could lose one of them.
class DirectoryLock {
public:
    // Closing the directory releases the lock.
    explicit DirectoryLock(const std::string& directory);

    // The open directory (to flush a rename) or -1.
    [[nodiscard]] int fd() const { return m_fd.get(); }

    // Whether the lock is really held.
    [[nodiscard]] bool held() const { return m_held; }

private:
    OwnedFd m_fd;
    bool m_held = false;
};

// Replaces (or creates) `path` with `bytes` atomically: a temporary file in
// the same directory is written, flushed to the device and renamed over it.
// An existing file's permission bits (and, where allowed, owner) are kept; a
// new file gets 0666 less the umask. A crash leaves the old or the new file,
// and perhaps a temporary one, which the next locked write removes.
[[nodiscard]] bool replaceAtomically(
    const std::string& path, std::string_view bytes, const FileContent* existing, const DirectoryLock& lock);

} // namespace varnel::platform::profile_file
