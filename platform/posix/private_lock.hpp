#pragma once

#include "platform/posix/owned_fd.hpp"

#include <chrono>
#include <string>
#include <string_view>

namespace varnel::platform {

// An exclusive flock on a lock file in a folder that only the program's own
// user can open: /run/varnel for root, the user's runtime folder otherwise.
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

// The folder the private locks live in, made mode 0700 when missing and
// checked to be a directory of this user's own, not a link; -1 and the
// reason when there is no such folder.
[[nodiscard]] OwnedFd openPrivateLockFolder(std::string& reason);

// The lock file's name for `fullPath`: a hash of the whole path and its
// last part, readable, so two paths never share one lock.
[[nodiscard]] std::string privateLockName(std::string_view kind, std::string_view fullPath);

} // namespace varnel::platform
