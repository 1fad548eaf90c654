#pragma once

#include <cerrno>
#include <utility>
#include <variant>

namespace varnel::platform {

// An operating-system error number (errno on POSIX), so callers can tell what
// failed without the layer deciding what a failure means to them.
struct SystemError {
    int code = 0;

    // The file is open in another process (or locked by one): the one failure
    // after which the run log must not be replaced.
    bool isHeldByOtherProcess() const { return code == EBUSY; }
};

// The error number given for a file that another process holds open.
inline constexpr int heldByOtherProcess = EBUSY;

// The error number given when a name no longer leads to the file measured.
inline constexpr int swappedMeanwhile = ESTALE;

// A value or the error that kept it from being made.
template <typename T> class Result {
public:
    Result(T value) : m_state(std::move(value)) { } // NOLINT: implicit, like std::expected
    Result(SystemError error) : m_state(error) { } // NOLINT

    bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    T& operator*() { return std::get<T>(m_state); }
    const T& operator*() const { return std::get<T>(m_state); }
    T* operator->() { return &std::get<T>(m_state); }
    const T* operator->() const { return &std::get<T>(m_state); }

    // Only meaningful when !ok().
    SystemError error() const { return ok() ? SystemError{} : std::get<SystemError>(m_state); }

private:
    std::variant<T, SystemError> m_state;
};

// The outcome of an operation that yields nothing but success or an error.
class Status {
public:
    Status() = default;
    Status(SystemError error) : m_error(error) { } // NOLINT

    bool ok() const { return m_error.code == 0; }
    explicit operator bool() const { return ok(); }
    SystemError error() const { return m_error; }

private:
    SystemError m_error;
};

} // namespace varnel::platform
