#pragma once

#include "settings/settings.hpp"
#include "ui/dialog_units.hpp"
#include "ui/keep_on_screen.hpp"

#include <string_view>
#include <vector>

namespace varnel::ui {

// A window's frame as its view hands it to placement memory, in the pixels
// its toolkit places windows in.
struct WindowFrame {
    DialogUnits units; // of the window's font
    // The outer frame, title bar included: its top-left corner where it
    // stands when not maximized, and its size.
    ScreenArea outer;
    int clientWidth = 0;
    int clientHeight = 0;
    // The screens' work areas, and the whole primary screen (empty when
    // there is none), where a first start is centred.
    std::vector<ScreenArea> screens;
    ScreenArea primaryScreen;
};

// The window as placement memory sees it: the view hands its frame, and
// placement decides where it goes.
class PlacedWindow {
public:
    virtual ~PlacedWindow() = default;
    [[nodiscard]] virtual WindowFrame frame() const = 0;
    // Puts the frame's top-left corner at `x`, `y`; its size stays.
    virtual void moveFrame(int x, int y) = 0;
    [[nodiscard]] virtual bool isMaximized() const = 0;
    // On shows the window at once, maximized; off restores a maximized
    // window to its normal place and size and leaves any other unchanged.
    virtual void setMaximized(bool maximized) = 0;
    [[nodiscard]] virtual bool isMinimized() const = 0;
};

// Restores the placement from section `Main`: nothing when `XPosit` reads
// as 0; the position only when `YPosit` is non-zero, moved onto a screen only
// when no screen would show any of the frame; maximized exactly when
// `Maximize` is "Yes". The window is not resizable: the saved `Width` and
// `Height` are never used.
void restoreWindowPlacement(settings::Settings& settings, PlacedWindow& window);

// Saves `Maximize`, `XPosit`, `YPosit`, `Width`, `Height` in this order,
// those of the restored window when it was maximized; writes nothing when
// the window is minimized.
void saveWindowPlacement(settings::Settings& settings, PlacedWindow& window);

// Puts the window where a first start puts it: centred on the primary
// screen (see centredFrame); nothing without a screen.
void centreWindow(PlacedWindow& window);

// Called when a move of the window has ended (the user let go of it, or
// another program or the window manager moved it): puts its frame on the
// nearest place of whole dialog units (see settledFrame), so that a close
// and the next start show it on the very pixel where it was left. Nothing
// when it already stands there, or is maximized or minimized. Whether it
// moved the window.
bool settleMovedWindow(PlacedWindow& window);

// Whether restoring the window placement from section `Main` would show the
// window at once: a non-zero `XPosit` and `Maximize` "Yes" (exact case).
// An automatic run opens the window only then; a hidden window that is never
// shown changes nothing anyone can see.
[[nodiscard]] bool placementShowsWindow(settings::Settings& settings);

// Where the frame stands for a place restored in dialog units: that place
// in pixels, moved only when no screen would show any of it.
[[nodiscard]] ScreenArea restoredFrame(
    const DialogUnits& units, int x, int y, int frameWidth, int frameHeight, const std::vector<ScreenArea>& screens);

// Where a first start puts the frame: centred on `screen`, at the nearest
// place of whole dialog units, so that the place saved when it is closed
// opens it again exactly there.
[[nodiscard]] ScreenArea centredFrame(
    const DialogUnits& units, const ScreenArea& screen, int frameWidth, int frameHeight);

// Where a frame that a move left at `frame`'s place settles: at the place of
// whole dialog units nearest to it, within half a unit, which is the place
// saving records for it (the same rounding) and the pixel restoring that
// place gives back. A place of whole units settles where it is.
//
// Settling is what makes a close and a reopen stand on the same pixel: a
// unit is wider than a pixel, so a whole number of units cannot name every
// pixel, and a window left between two units' pixels cannot be put back
// there by any restore.
[[nodiscard]] ScreenArea settledFrame(const DialogUnits& units, const ScreenArea& frame);

} // namespace varnel::ui
