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

// Puts `bytes` in the place of the file at `name` in one step: written to a
// new temporary file beside it (its name is `name` and a suffix, so it never
// ends like the file it becomes), flushed to the device and renamed over
// it, so a reader sees the old content or the new, never a part. A link at
// `name` is replaced, not followed; a failure leaves the old file and no
// temporary one.
[[nodiscard]] Status replaceFileWith(std::string_view name, std::string_view bytes);

// Whether `name` (backslashes are directory separators) is a folder that
// exists, a link to one included.
[[nodiscard]] bool folderExists(std::string_view name);

} // namespace varnel::platform
