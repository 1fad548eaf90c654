#include "platform/posix/act_lock.hpp"

#include <chrono>

namespace varnel::platform {

ActLock lockForAct(const struct stat& file)
{
    // An act takes milliseconds; a run that holds the lock longer is stuck.
    constexpr std::chrono::milliseconds longest(5000);
    ActLock act;
    act.lock = PrivateLock::acquire("file",
        "device " + std::to_string(static_cast<unsigned long long>(file.st_dev)) + " inode "
            + std::to_string(static_cast<unsigned long long>(file.st_ino)),
        longest);
    if (!act.lock.held() && act.lock.waitRanOut())
        act.refusal = "another run is acting on it: " + act.lock.reason();
    return act;
}

} // namespace varnel::platform
