#pragma once

#include "platform/posix/owned_fd.hpp"

#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace varnel::platform {

// A writer that looked the name up just before the file was set aside
// reaches its open only after the unlink: its lease break shows it, too late
// for the name, and its lines go into the deleted file. Once it has let go
// (a bounded wait) they are added to the file now under the name, so none
// is lost.
void keepLateLines(
    const std::string& path, const OwnedFd& descriptor, std::int64_t measuredSize, const struct stat& old);

} // namespace varnel::platform
