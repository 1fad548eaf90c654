#pragma once

#include <QMargins>
#include <QPoint>

#include <optional>

class QWidget;

namespace varnel::ui::qt {

// The frame that the window manager is going to put around `window`, a
// top-level widget not yet shown, so that its outer rectangle can be placed
// before it appears, in the widget's own (scaled) pixels. An X11 window
// manager that offers it estimates the frame on request
// (_NET_REQUEST_FRAME_EXTENTS); no frame (zero margins)
// without a window manager, on other window systems, or when the answer does
// not come within a short wait.
[[nodiscard]] QMargins expectedFrameMargins(QWidget& window);

// The top-left corner of `window`'s client area in the screen's own
// (device) pixels, as the X server has it: at a scale, the toolkit reports
// it only rounded to its own pixels. Nothing off X11.
[[nodiscard]] std::optional<QPoint> deviceClientPosition(QWidget& window);

// Asks the window manager, as the toolkit asks it, to put `window`'s client
// area's corner on the device pixel `place`; nothing off X11.
void moveClientToDevicePixel(QWidget& window, QPoint place);

} // namespace varnel::ui::qt
