#pragma once

#include "settings/settings.hpp"
#include "ui/dialog_units.hpp"
#include "ui/keep_on_screen.hpp"

#include <string_view>
#include <vector>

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

// Whether restoring the window placement from section `Main` would show the
// window at once: a non-zero `XPosit` and `Maximize` "Yes" (exact case).
// An automatic run opens the window only then; a hidden window that is never
// shown changes nothing anyone can see.
[[nodiscard]] bool placementShowsWindow(settings::Settings& settings);

// The pixel side of placement, the same for every view: each gives its
// frame's size and its screens in the pixels its toolkit places windows in,
// and puts the frame's top-left corner where these say.

// Where the frame stands for a place restored in dialog units: that place
// in pixels, moved only when no screen would show any of it.
[[nodiscard]] ScreenArea restoredFrame(
    const DialogUnits& units, int x, int y, int frameWidth, int frameHeight, const std::vector<ScreenArea>& screens);

// Where a first start puts the frame: centred on `screen`, at the nearest
// place of whole dialog units, so that the place saved when it is closed
// opens it again exactly there.
[[nodiscard]] ScreenArea centredFrame(
    const DialogUnits& units, const ScreenArea& screen, int frameWidth, int frameHeight);

} // namespace varnel::ui
