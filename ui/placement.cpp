/*
 * Carries a window's place between the settings, which hold dialog units, and the screen, which
 * uses pixels. Restoring, centring and settling take one frame from the window, let the functions
 * at the end compute the place and apply it with moveFrame. Saving and settling round with the
 * same DialogUnits conversions, and restoring reverses them, which is what lets a settled window
 * reopen on its own pixel.
 */
#include "ui/placement.hpp"

#include <algorithm>
#include <climits>

namespace varnel::ui {

namespace key = settings::key;

namespace {

int readWhole(settings::Settings& settings, const settings::Key& key)
{
    // Clamped rather than cut to 32 bits: 4294967296 would otherwise become 0 and read as no saved
    // place.
    return static_cast<int>(std::clamp<std::int64_t>(settings.readWholeNumber(key), INT_MIN, INT_MAX));
}

} // namespace

void restoreWindowPlacement(settings::Settings& settings, PlacedWindow& window)
{
    if (readWhole(settings, key::xPosit) == 0)
        return;
    if (!window.isMaximized()) {
        const int x = readWhole(settings, key::xPosit);
        const int y = readWhole(settings, key::yPosit);
        if (y != 0) {
            const WindowFrame frame = window.frame();
            const ScreenArea placed
                = restoredFrame(frame.units, x, y, frame.outer.width, frame.outer.height, frame.screens);
            window.moveFrame(placed.x, placed.y);
        }
    }
    const settings::MaximizeText maximize(settings.read(key::maximize));
    // Set after the move, so the normal place is settled before the window is shown maximized.
    window.setMaximized(maximize == "Yes");
}

void saveWindowPlacement(settings::Settings& settings, PlacedWindow& window)
{
    // The state is read first because the next line clears it, and the frame is taken only after
    // that, so the place and size saved are the restored ones. The window is not maximized again
    // afterwards.
    const bool maximized = window.isMaximized();
    window.setMaximized(false);
    if (window.isMinimized())
        return;
    const WindowFrame frame = window.frame();
    settings.write(key::maximize, maximized ? "Yes" : "No");
    settings.write(key::xPosit, std::to_string(frame.units.positionToUnitsX(frame.outer.x)));
    settings.write(key::yPosit, std::to_string(frame.units.positionToUnitsY(frame.outer.y)));
    settings.write(key::width, std::to_string(frame.units.sizeToUnitsX(frame.clientWidth)));
    settings.write(key::height, std::to_string(frame.units.sizeToUnitsY(frame.clientHeight)));
}

void centreWindow(PlacedWindow& window)
{
    const WindowFrame frame = window.frame();
    if (frame.primaryScreen.width <= 0 || frame.primaryScreen.height <= 0)
        return;
    const ScreenArea placed = centredFrame(frame.units, frame.primaryScreen, frame.outer.width, frame.outer.height);
    window.moveFrame(placed.x, placed.y);
}

bool settleMovedWindow(PlacedWindow& window)
{
    if (window.isMaximized() || window.isMinimized())
        return false;
    const WindowFrame frame = window.frame();
    const ScreenArea settled = settledFrame(frame.units, frame.outer);
    // At 1.5 pixels a unit, y 100 is 66.67 units, rounds to 67 and settles at 101; a second call
    // finds 101 unchanged and returns false here.
    if (settled.x == frame.outer.x && settled.y == frame.outer.y)
        return false;
    window.moveFrame(settled.x, settled.y);
    return true;
}

bool placementShowsWindow(settings::Settings& settings)
{
    if (settings.readWholeNumber(key::xPosit) == 0)
        return false;
    // YPosit plays no part, since restoreWindowPlacement maximizes even when it is 0.
    const settings::MaximizeText maximize(settings.read(key::maximize));
    return maximize == "Yes";
}

ScreenArea restoredFrame(
    const DialogUnits& units, int x, int y, int frameWidth, int frameHeight, const std::vector<ScreenArea>& screens)
{
    return keepOnScreen({units.toPixelsX(x), units.toPixelsY(y), frameWidth, frameHeight}, screens);
}

ScreenArea centredFrame(const DialogUnits& units, const ScreenArea& screen, int frameWidth, int frameHeight)
{
    // The screen's own origin is added, as a screen may start at a negative x. On a 1280 by 1024
    // screen at 0, 0, a 417 by 245 frame starts at 431, 389 before it is settled.
    return settledFrame(units,
        {screen.x + (screen.width - frameWidth) / 2, screen.y + (screen.height - frameHeight) / 2, frameWidth,
            frameHeight});
}

ScreenArea settledFrame(const DialogUnits& units, const ScreenArea& frame)
{
    // With units of a pixel or more (every font the window is drawn in), a
    // place of whole units read back from the pixels it stands at gives the
    // same units: the pixel a unit restores to lies less than half a unit
    // from the unit's exact place.
    return {units.toPixelsX(units.positionToUnitsX(frame.x)), units.toPixelsY(units.positionToUnitsY(frame.y)),
        frame.width, frame.height};
}

} // namespace varnel::ui
