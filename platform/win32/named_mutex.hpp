#pragma once

#include <string>
#include <string_view>
#include <windows.h>

namespace varnel::platform {

// Which programs see a named mutex: those of this session (Local\), or those
// of every session on the machine (Global\), as a task run as SYSTEM in
// session 0 and a user's start at the desktop.
enum class MutexScope { session, machine };

// The name of the mutex for `purpose` and a file's full path (any case,
// either separator).
[[nodiscard]] std::string mutexName(MutexScope scope, std::string_view purpose, std::string_view path);

// A named mutex held for the life of the object. It waits a bounded time
// for another holder; after that the caller goes on without it, as a lock
// that any program can take must never hang a scheduled run.
class NamedMutex {
public:
    // `purpose` tells the mutexes of one file apart ("settings", "run log").
    NamedMutex(std::string_view purpose, std::string_view path, unsigned long waitMilliseconds = 5000,
        MutexScope scope = MutexScope::session);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Whether it is really held (false after the wait ran out).
    bool held() const { return m_held; }
    // Whether the name exists but this program may not open it: another
    // account made it, and nothing was waited for.
    bool refused() const { return m_refused; }

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
    bool m_refused = false;
};

} // namespace varnel::platform
