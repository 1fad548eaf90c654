#pragma once

#include "platform/result.hpp"

#include <string>
#include <string_view>

namespace varnel::platform {

// Why the file at `name` could not be opened to be measured, in words for
// a person, from the open's `error` and a second look at the file: "it is a
// directory", "it has no write permission bit", "it is on a read-only file
// system", "it is on one of the kernel's own file systems", "its name is
// too long for the system", or the system's own text.
[[nodiscard]] std::string unopenedReason(std::string_view name, const SystemError& error);

} // namespace varnel::platform
