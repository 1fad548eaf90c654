#pragma once

#include <string_view>

namespace varnel::platform {

// Writes one line (a line end is added) to standard error, unbuffered, so it
// is seen even when the process ends right after.
void printErrorLine(std::string_view text);

} // namespace varnel::platform
