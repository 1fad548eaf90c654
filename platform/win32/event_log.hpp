#pragma once

#include <string_view>
#include <windows.h>

namespace varnel::platform {

// The source the program's events carry in the Application log, and the one
// event number they all have: the text itself says what happened. The
// program's message table (event_messages.mc) holds that number's text.
inline constexpr const char* eventSourceName = "Varnel";
inline constexpr DWORD eventIdentifier = 1;

// Writes `text` as an error event of the Application log; a log that cannot
// be reached is given up silently, as a line on a closed stream is.
void reportToEventLog(std::string_view text);

} // namespace varnel::platform
