#include "platform/instance_lock.hpp"

#include "platform/win32/named_mutex.hpp"

#include <utility>

namespace varnel::platform {

// A mutex of the session's Local\ namespace named after the run log's path.
struct InstanceLock::Held {
    explicit Held(std::string_view runLogPath, unsigned long waitMilliseconds)
        : mutex("run log", runLogPath, waitMilliseconds)
    {
    }
    NamedMutex mutex;
};

InstanceLock::InstanceLock() = default;
InstanceLock::InstanceLock(std::unique_ptr<Held> held) : m_held(std::move(held)) { }
InstanceLock::InstanceLock(InstanceLock&& other) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept = default;
InstanceLock::~InstanceLock() = default;

InstanceLock InstanceLock::acquire(std::string_view runLogPath, std::chrono::milliseconds longest)
{
    auto held = std::make_unique<Held>(runLogPath, static_cast<unsigned long>(longest.count()));
    if (!held->mutex.held())
        return {};
    return InstanceLock(std::move(held));
}

} // namespace varnel::platform
