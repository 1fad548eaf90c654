#include "platform/instance_lock.hpp"

#include "platform/win32/named_mutex.hpp"

#include <optional>
#include <string>
#include <utility>

namespace varnel::platform {

// A mutex of the machine's Global\ namespace named after the run log's path,
// or nothing held where another account made that name and the run log
// itself was waited for instead.
struct InstanceLock::Held {
    std::optional<NamedMutex> mutex;
};

namespace {

constexpr DWORD retryMilliseconds = 10;

// Waits until nobody holds the run log (its unshared open succeeds) or it
// is not there. True unless the wait ran out.
bool waitForRunLogItself(std::string_view runLogPath, unsigned long waitMilliseconds)
{
    const std::string path(runLogPath);
    const ULONGLONG deadline = GetTickCount64() + waitMilliseconds;
    for (;;) {
        const HANDLE file = CreateFileA(
            path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return true;
        }
        // Anything but another holder is the run log's own open to report.
        if (GetLastError() != ERROR_SHARING_VIOLATION)
            return true;
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(retryMilliseconds);
    }
}

} // namespace

InstanceLock::InstanceLock() = default;
InstanceLock::InstanceLock(std::unique_ptr<Held> held) : m_held(std::move(held)) { }
InstanceLock::InstanceLock(InstanceLock&& other) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept = default;
InstanceLock::~InstanceLock() = default;

InstanceLock InstanceLock::acquire(std::string_view runLogPath, std::chrono::milliseconds longest)
{
    const auto wait = static_cast<unsigned long>(longest.count());
    auto held = std::make_unique<Held>();
    held->mutex.emplace("run log", runLogPath, wait, MutexScope::machine);
    if (held->mutex->held())
        return InstanceLock(std::move(held));
    if (!held->mutex->refused())
        return {};
    // A run in another account (a task as SYSTEM) made the name: the file
    // that run holds while it writes its block is waited for instead.
    held->mutex.reset();
    if (!waitForRunLogItself(runLogPath, wait))
        return {};
    return InstanceLock(std::move(held));
}

} // namespace varnel::platform
