#pragma once

#include "platform/result.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

// The names of every entry in the folder `folder` (names map through
// hostPath; an empty name is the current folder), in no particular order and
// without "." and "..": files, folders and links alike, each by its own
// (long) name. One look at the folder, however many entries it has. Fails
// for a missing folder, a name that is not a folder, or one that cannot be
// read.
[[nodiscard]] Result<std::vector<std::string>> listFolderNames(std::string_view folder);

} // namespace varnel::platform
