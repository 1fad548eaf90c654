#pragma once

#include "platform/result.hpp"

#include <utility>

namespace varnel::platform {

// One open system object (a descriptor, a handle), closed when its owner
// goes away: the one way the layer owns what it opens, on every system.
// `System` supplies the object's type, its empty value, whether a value is
// an open object, and the close call with its error.
template <typename System> class Owned {
public:
    using Value = typename System::Value;

    Owned() = default;
    explicit Owned(Value value) : m_value(value) { }
    ~Owned()
    {
        if (valid())
            (void)System::close(m_value); // nobody is left to tell
    }
    Owned(Owned&& other) noexcept : m_value(std::exchange(other.m_value, System::empty)) { }
    Owned& operator=(Owned other) noexcept
    {
        std::swap(m_value, other.m_value);
        return *this;
    }

    [[nodiscard]] Value get() const { return m_value; }
    [[nodiscard]] bool valid() const { return System::isOpen(m_value); }

    // Gives the object up to a new owner (fdopendir, for one).
    [[nodiscard]] Value release() { return std::exchange(m_value, System::empty); }

    // Closes now; a failure here can be a late write error. An empty owner
    // has nothing to close.
    [[nodiscard]] Status close()
    {
        const Value value = release();
        return System::isOpen(value) ? System::close(value) : Status();
    }

private:
    Value m_value = System::empty;
};

} // namespace varnel::platform
