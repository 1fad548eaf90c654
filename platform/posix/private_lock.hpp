#pragma once

#include "platform/posix/owned_fd.hpp"

#include <chrono>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace varnel::platform {

// A place for lock files: an existing folder `base` that only this user or
// root may change (or a sticky one), and the folders under it, made mode
// 0700 when missing and each checked to be a directory of this user's own,
// not a link; the last one is made private when found open to others.
struct LockPlace {
    std::string base;
    std::vector<std::string> folders;
};

// An exclusive flock on a lock file in a folder that only the program's own
// user can open: /run/varnel for root, the user's runtime folder otherwise;
// where that place is taken or missing, the user's cache folder or a folder
// of the user's own beside the guarded file.
// No other user can take it, so none can make a run wait or, for the
// instance lock, lose its block. Released when the object goes away or the
// process ends, however it ends.
class PrivateLock {
public:
    PrivateLock() = default;

    // Waits at most `longest` for the lock named after `fullPath` (the
    // thing it guards, e.g. the run log's full path) and `kind`.
    [[nodiscard]] static PrivateLock acquire(
        std::string_view kind, std::string_view fullPath, std::chrono::milliseconds longest);
    // As acquire, in the first of `places` that can be had.
    [[nodiscard]] static PrivateLock acquireAmong(const std::vector<LockPlace>& places, std::string_view kind,
        std::string_view fullPath, std::chrono::milliseconds longest);

    [[nodiscard]] bool held() const { return m_file.valid(); }

    // Why it is not held, for a person: which process still held it when
    // the wait ran out, or why no lock could be taken at all.
    [[nodiscard]] const std::string& reason() const { return m_reason; }

    // Whether another process still held it when the wait ran out.
    [[nodiscard]] bool waitRanOut() const { return m_waitRanOut; }

private:
    OwnedFd m_file;
    std::string m_reason;
    bool m_waitRanOut = false;
};

// Where the locks of user `self` guarding the file `guarded` may go, first
// choice first: the private runtime place, the user's cache folder, a folder
// of the user's own beside `guarded`.
[[nodiscard]] std::vector<LockPlace> lockPlaces(uid_t self, std::string_view guarded);

// The first of `places` that can be had; -1 and every place's reason when
// none can.
[[nodiscard]] OwnedFd openLockFolder(const std::vector<LockPlace>& places, std::string& reason);

// The folder the private locks guarding `guarded` live in: the first of
// lockPlaces that can be had.
[[nodiscard]] OwnedFd openPrivateLockFolder(std::string_view guarded, std::string& reason);

// The lock file's name for `fullPath`: a hash of the whole path and its
// last part, readable, so two paths never share one lock.
[[nodiscard]] std::string privateLockName(std::string_view kind, std::string_view fullPath);

} // namespace varnel::platform
