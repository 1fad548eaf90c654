#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace varnel::platform {

// Why an operation of the platform layer failed. The failures that change
// what a caller does have a kind of their own; `code` keeps the system's
// own error number (errno, or the Windows error code) for everything else,
// so callers can tell what failed without the layer deciding what a failure
// means to them.
struct SystemError {
    enum class Kind {
        system, // see `code`
        heldByOtherProcess, // the file is open in (or locked by) another process
        holdersUnknown, // whether another process has the file open cannot be told
        swappedMeanwhile, // the name no longer leads to the file measured
        namedThroughLink, // the name is a symbolic link, which is neither removed nor followed here
        untrustedLink, // a link that belongs neither to root nor to this user, on the way to a written file
    };

    Kind kind = Kind::system;
    int code = 0;

    [[nodiscard]] static SystemError fromCode(int code) { return {Kind::system, code}; }

    // The one failure after which the run log must not be replaced.
    [[nodiscard]] bool isHeldByOtherProcess() const { return kind == Kind::heldByOtherProcess; }
};

// A file that another process holds open.
inline constexpr SystemError heldByOtherProcess{SystemError::Kind::heldByOtherProcess, 0};

// A file of which nobody can tell whether another process holds it open (a
// lease is refused and some processes' open files may not be looked at).
inline constexpr SystemError holdersUnknown{SystemError::Kind::holdersUnknown, 0};

// A name that no longer leads to the file measured.
inline constexpr SystemError swappedMeanwhile{SystemError::Kind::swappedMeanwhile, 0};

// A name that is a symbolic link where none may be followed or removed.
inline constexpr SystemError namedThroughLink{SystemError::Kind::namedThroughLink, 0};

// A symbolic link that belongs neither to root nor to the program's own
// user, on the way to a file the program writes (the rule of
// fs.protected_symlinks).
inline constexpr SystemError untrustedLink{SystemError::Kind::untrustedLink, 0};

// A failure told in words, for what a person reads ("no display").
struct Failure {
    std::string reason;
};

// A value or the error that kept it from being made.
template <typename T, typename E = SystemError> class [[nodiscard]] Result {
public:
    Result(T value) : m_state(std::move(value)) { } // NOLINT: implicit, like std::expected
    Result(E error) : m_state(std::move(error)) { } // NOLINT

    [[nodiscard]] bool ok() const { return std::holds_alternative<T>(m_state); }
    explicit operator bool() const { return ok(); }

    T& operator*() { return std::get<T>(m_state); }
    const T& operator*() const { return std::get<T>(m_state); }
    T* operator->() { return &std::get<T>(m_state); }
    const T* operator->() const { return &std::get<T>(m_state); }

    // Only meaningful when !ok().
    E error() const { return ok() ? E{} : std::get<E>(m_state); }

private:
    std::variant<T, E> m_state;
};

// The outcome of an operation that yields nothing but success or an error.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(SystemError error) : m_error(error) { } // NOLINT

    [[nodiscard]] bool ok() const { return !m_error; }
    explicit operator bool() const { return ok(); }
    // Only meaningful when !ok().
    [[nodiscard]] SystemError error() const { return m_error.value_or(SystemError{}); }

private:
    std::optional<SystemError> m_error;
};

} // namespace varnel::platform
