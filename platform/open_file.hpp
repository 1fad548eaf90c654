#pragma once

#include "platform/line_appender.hpp"

namespace varnel::platform {

// What a File holds open, the same on every system: the whole-line
// appending, to which each system adds only committing its file to the
// device and closing its own handle.
class OpenFile : public LineAppender {
public:
    using LineAppender::LineAppender;

    // Commits what was written to the device.
    [[nodiscard]] virtual Status commitToDevice() = 0;
    // Closes the system's handle, reporting the close's own failure.
    [[nodiscard]] virtual Status closeHandle() = 0;
};

} // namespace varnel::platform
