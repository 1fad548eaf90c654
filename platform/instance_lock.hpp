#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace varnel::platform {

// Makes instances of the program that work on the same run log wait for each
// other, so that each writes its whole block, one after the other. Named
// after the run log's full path; released when the object goes away or the
// process ends, however it ends.
class InstanceLock {
public:
    InstanceLock();
    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    // Waits at most `longest` for the other instances using `runLogPath`
    // (backslashes are directory separators) to be done. The wait is
    // bounded: after it the lock is not held and the caller goes on
    // without it.
    [[nodiscard]] static InstanceLock acquire(std::string_view runLogPath, std::chrono::milliseconds longest);

    [[nodiscard]] bool held() const { return m_held != nullptr; }

    // When not held and the system can tell: what really held it when the
    // wait ran out, or why it could not be taken; empty otherwise.
    [[nodiscard]] const std::string& reason() const { return m_reason; }

private:
    // The system's object that is held.
    struct Held;

    explicit InstanceLock(std::unique_ptr<Held> held);
    explicit InstanceLock(std::string reason);

    std::unique_ptr<Held> m_held;
    std::string m_reason;
};

} // namespace varnel::platform
