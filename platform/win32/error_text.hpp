#pragma once

#include <string>

namespace varnel::platform {

// The system's text for a Windows error code, in English where the system
// has it, without its full stop and line end.
std::string systemErrorText(unsigned long code);

} // namespace varnel::platform
