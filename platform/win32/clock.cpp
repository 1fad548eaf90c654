/*
 * Gives the local wall-clock time to the second; the milliseconds and weekday Windows supplies are
 * dropped.
 */
#include "platform/clock.hpp"

#include <windows.h>

namespace varnel::platform {

LocalDateTime SystemClock::now() const
{
    SYSTEMTIME local{};
    GetLocalTime(&local);
    return {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond};
}

} // namespace varnel::platform
