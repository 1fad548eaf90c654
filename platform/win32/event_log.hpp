#pragma once

#include "platform/line_kind.hpp"

#include <string_view>
#include <windows.h>

namespace varnel::platform {

// The source the program's events carry in the Application log. Each kind of
// line has its event ID and level (platform/line_kind.hpp); the program's
// message table (event_messages.mc) holds each ID's text, the line itself.
inline constexpr const char* eventSourceName = "Varnel";

// The event type ReportEvent takes for a level.
[[nodiscard]] WORD eventTypeOf(LineLevel level);

// Writes `text` as an event of the Application log with its kind's ID and
// level; a log that cannot be reached is given up silently, as a line on a
// closed stream is.
void reportToEventLog(std::string_view text, LineKind kind);

} // namespace varnel::platform
