#pragma once

#include "platform/posix/private_lock.hpp"

#include <optional>
#include <string>
#include <sys/stat.h>

namespace varnel::platform {

// The lock a run holds while it trims or deletes a file, named after the
// file's device and inode, so that two runs whose settings name one file
// (two folders, two timers) never act on it at once. Where no private place
// for locks can be had, the act goes on without it.
struct ActLock {
    PrivateLock lock;
    // Set when another run held it for longer than the wait: why the act is
    // given up.
    std::optional<std::string> refusal;
};

[[nodiscard]] ActLock lockForAct(const struct stat& file);

} // namespace varnel::platform
