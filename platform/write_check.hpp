#pragma once

#include <string>
#include <string_view>

namespace varnel::platform {

// Why the settings file `fileName` (backslashes are directory separators)
// cannot be written, for a person, after a write of it failed: found by
// trying what a write needs (a write permission on the file, a new file in
// its folder beside it), never guessed. Empty when everything tried works.
[[nodiscard]] std::string whyNotWritable(std::string_view fileName);

} // namespace varnel::platform
