#include "platform/win32/named_mutex.hpp"

#include "platform/win32/upper_case.hpp"

#include <cstdint>
#include <string>

namespace varnel::platform {

// A backslash would open a namespace and a full path may be longer than a
// name may be: the name carries a hash of the path as Windows compares it.
std::string mutexName(MutexScope scope, std::string_view purpose, std::string_view path)
{
    std::string full(MAX_PATH * 2, '\0');
    const std::string given(path);
    char* filePart = nullptr;
    DWORD length = GetFullPathNameA(given.c_str(), static_cast<DWORD>(full.size()), full.data(), &filePart);
    full.resize(length > 0 && length < full.size() ? length : 0);
    if (full.empty())
        full = given;
    upperCaseInPlace(full);
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : full) {
        hash ^= static_cast<unsigned char>(c == '/' ? '\\' : c);
        hash *= 1099511628211ull;
    }
    char hex[17];
    for (int i = 15; i >= 0; --i, hash >>= 4)
        hex[i] = "0123456789abcdef"[hash & 15];
    hex[16] = '\0';
    return std::string(scope == MutexScope::machine ? "Global\\" : "Local\\") + "Varnel-" + std::string(purpose) + "-"
        + hex;
}

NamedMutex::NamedMutex(
    std::string_view purpose, std::string_view path, unsigned long waitMilliseconds, MutexScope scope)
    : m_mutex(CreateMutexA(nullptr, FALSE, mutexName(scope, purpose, path).c_str()))
{
    if (!m_mutex) {
        m_refused = GetLastError() == ERROR_ACCESS_DENIED;
        return;
    }
    const DWORD waited = WaitForSingleObject(m_mutex, waitMilliseconds);
    // An instance that ended while holding it leaves it abandoned: ours now.
    m_held = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

NamedMutex::~NamedMutex()
{
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}

} // namespace varnel::platform
