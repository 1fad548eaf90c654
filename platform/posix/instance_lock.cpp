#include "platform/instance_lock.hpp"

#include "platform/path.hpp"
#include "platform/posix/private_lock.hpp"

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

namespace varnel::platform {

namespace {

// The run log's full path, its directory with every link followed, so that
// two spellings of one run log name one lock.
std::string fullPath(std::string_view runLogPath)
{
    const std::string path = hostPath(runLogPath);
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (realpath(directory.c_str(), resolved) == nullptr)
        return path;
    return std::string(resolved) + "/" + last;
}

} // namespace

// The lock file of the run log, locked.
struct InstanceLock::Held {
    PrivateLock lock;
};

InstanceLock::InstanceLock() = default;
InstanceLock::InstanceLock(std::unique_ptr<Held> held) : m_held(std::move(held)) { }
InstanceLock::InstanceLock(std::string reason) : m_reason(std::move(reason)) { }
InstanceLock::InstanceLock(InstanceLock&& other) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept = default;
InstanceLock::~InstanceLock() = default;

InstanceLock InstanceLock::acquire(std::string_view runLogPath, std::chrono::milliseconds longest)
{
    PrivateLock lock = PrivateLock::acquire("run-log", fullPath(runLogPath), longest);
    if (!lock.held())
        return InstanceLock(std::string(lock.reason()));
    return InstanceLock(std::make_unique<Held>(Held{std::move(lock)}));
}

} // namespace varnel::platform
