#pragma once

#include "platform/file.hpp"

#include <utility>
#include <windows.h>

namespace varnel::platform {

// A Windows handle, closed when the object goes away.
class OwnedHandle {
public:
    OwnedHandle() = default;
    explicit OwnedHandle(HANDLE handle) : m_handle(handle) { }
    ~OwnedHandle()
    {
        if (valid())
            CloseHandle(m_handle);
    }
    OwnedHandle(OwnedHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, INVALID_HANDLE_VALUE)) { }
    OwnedHandle& operator=(OwnedHandle other) noexcept
    {
        std::swap(m_handle, other.m_handle);
        return *this;
    }

    HANDLE get() const { return m_handle; }
    bool valid() const { return m_handle != INVALID_HANDLE_VALUE && m_handle != nullptr; }

    // Closes now; false when the close reports an error.
    bool close() { return CloseHandle(std::exchange(m_handle, INVALID_HANDLE_VALUE)) != 0; }

private:
    HANDLE m_handle = INVALID_HANDLE_VALUE;
};

// The identity of the file `information` describes: its volume and index.
FileIdentity identityOf(const BY_HANDLE_FILE_INFORMATION& information);

} // namespace varnel::platform
