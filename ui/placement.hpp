#pragma once

#include "settings/settings.hpp"

#include <string_view>

namespace varnel::ui {

// The window as placement memory sees it, in dialog units: the outer
// top-left corner on the screen and the client area's size.
class WindowGeometry {
public:
    virtual ~WindowGeometry() = default;
    [[nodiscard]] virtual int x() const = 0;
    [[nodiscard]] virtual int y() const = 0;
    [[nodiscard]] virtual int width() const = 0;
    [[nodiscard]] virtual int height() const = 0;
    // One position change taking all four values.
    virtual void setPosition(int x, int y, int width, int height) = 0;
    [[nodiscard]] virtual bool isMaximized() const = 0;
    // On shows the window at once, maximized; off restores a maximized
    // window to its normal place and size and leaves any other unchanged.
    virtual void setMaximized(bool maximized) = 0;
    [[nodiscard]] virtual bool isMinimized() const = 0;
    [[nodiscard]] virtual bool isResizable() const = 0;
};

// Restores the placement from section `Main`: nothing
// when `XPosit` reads as 0; the position only when `YPosit` is non-zero (and
// the size only for a resizable window); maximized exactly when `Maximize`
// is "Yes".
void restoreWindowPlacement(settings::Settings& settings, WindowGeometry& window);

// Saves `Maximize`, `XPosit`, `YPosit`, `Width`, `Height` in this order,
// those of the restored window when it was maximized; writes nothing when
// the window is minimized.
void saveWindowPlacement(settings::Settings& settings, WindowGeometry& window);

} // namespace varnel::ui
