#include "platform/clock.hpp"

#include <windows.h>

namespace varnel::platform {

LocalDateTime SystemClock::now() const
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

UtcDateTime SystemClock::utcNow() const
{
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    return {utc.wYear, utc.wMonth, utc.wDay, utc.wHour, utc.wMinute, utc.wSecond};
}

} // namespace varnel::platform
