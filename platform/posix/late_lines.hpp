#pragma once

#include "platform/posix/file_handle.hpp"

#include <cstdint>

namespace varnel::platform {

// A writer that looked the name up just before the file was set aside
// reaches its open only after the unlink: its lease break shows it, too late
// for the name, and its lines go into the deleted file. Once it has let go
// (a bounded wait) they are added to the file now under the name, so none
// is lost.
void keepLateLines(const MeasuredFile& file, const OwnedFd& descriptor, std::int64_t measuredSize);

} // namespace varnel::platform
