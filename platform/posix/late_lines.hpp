#pragma once

#include "platform/posix/file_handle.hpp"

#include <cstdint>

namespace varnel::platform {

// A writer that looked the name up just before the file was set aside
// reaches its open only after the unlink: its lease break shows it, too late
// for the name, and its lines go into the deleted file. With the lease
// dropped, it is given a short, fixed time to finish and let go; then what
// it wrote by then is added to the file now under the name, and one line on
// standard error says what was kept and, when it still holds the deleted
// file, who it is and that its later lines go there.
void keepLateLines(const MeasuredFile& file, const OwnedFd& descriptor, std::int64_t measuredSize);

} // namespace varnel::platform
