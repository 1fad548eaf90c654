#pragma once

#include "platform/result.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::platform {

// The bytes of the regular file at `name` (backslashes are directory
// separators), read without taking it from anybody: other programs may
// read, write or delete it meanwhile. At most `limit` bytes come back. A
// missing file fails as missing (isMissingFile); a directory or device fails.
[[nodiscard]] Result<std::string> readTextFile(std::string_view name, std::size_t limit);

// Whether `name` (backslashes are directory separators) is a folder that
// exists, a link to one included.
[[nodiscard]] bool folderExists(std::string_view name);

} // namespace varnel::platform
