#pragma once

#include <QMargins>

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

} // namespace varnel::ui::qt
