#pragma once

#include <string_view>
#include <windows.h>

namespace varnel::platform {

// A mutex of this session's Local\ namespace, named after a file's full path
// (any case, either separator), held for the life of the object. It waits a
// bounded time for another holder; after that the caller goes on without it,
// as a lock that any local program can take must never hang a scheduled run.
class NamedMutex {
public:
    // `purpose` tells the mutexes of one file apart ("settings", "run log").
    NamedMutex(std::string_view purpose, std::string_view path, unsigned long waitMilliseconds = 5000);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    // Whether it is really held (false after the wait ran out).
    bool held() const { return m_held; }

private:
    HANDLE m_mutex = nullptr;
    bool m_held = false;
};

} // namespace varnel::platform
