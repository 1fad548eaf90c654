/*
 * Carries the window's place between the settings and a WindowGeometry, and turns places in dialog
 * units into pixel frames. A stored XPosit of 0 stands for "nothing saved" and ends both the
 * restore and the question whether it would show the window. Saving and restoring work in dialog
 * units; only the two frame functions deal in pixels.
 */
#include "ui/placement.hpp"

#include <algorithm>
#include <climits>

namespace varnel::ui {

namespace key = settings::key;

namespace {

// Clamps before narrowing, so a stored number beyond the int range becomes INT_MIN or INT_MAX
// instead of wrapping, and a non-zero value can never turn into 0, the mark for "nothing saved".
int readWhole(settings::Settings& settings, const settings::Key& key)
{
    return static_cast<int>(std::clamp<std::int64_t>(settings.readWholeNumber(key), INT_MIN, INT_MAX));
}

} // namespace

void restoreWindowPlacement(settings::Settings& settings, WindowGeometry& window)
{
    if (readWhole(settings, key::xPosit) == 0)
        return;
    if (!window.isMaximized()) {
        const int x = readWhole(settings, key::xPosit);
        const int y = readWhole(settings, key::yPosit);
        if (y != 0) {
            if (window.isResizable()) {
                const int w = readWhole(settings, key::width);
                const int h = readWhole(settings, key::height);
                if (w != 0 && h != 0)
                    window.setPosition(x, y, w, h);
            } else {
                window.setPosition(x, y, window.width(), window.height());
            }
        }
    }
    // Reached even when YPosit or a size was 0 and no position was set, and it comes last so that
    // the window is maximized from its restored place.
    const settings::MaximizeText maximize(settings.read(key::maximize));
    window.setMaximized(maximize == "Yes");
}

void saveWindowPlacement(settings::Settings& settings, WindowGeometry& window)
{
    const bool maximized = window.isMaximized();
    // The maximized state has to be noted before this call clears it, and the place read after it,
    // so that the restored window's values are saved.
    window.setMaximized(false);
    if (window.isMinimized())
        return;
    settings.write(key::maximize, maximized ? "Yes" : "No");
    settings.write(key::xPosit, std::to_string(window.x()));
    settings.write(key::yPosit, std::to_string(window.y()));
    settings.write(key::width, std::to_string(window.width()));
    settings.write(key::height, std::to_string(window.height()));
}

bool placementShowsWindow(settings::Settings& settings)
{
    if (settings.readWholeNumber(key::xPosit) == 0)
        return false;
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
    // With units of a pixel or more (every font the window is drawn in), a
    // place of whole units read back from the pixels it stands at gives the
    // same units: saved and restored, the window stays put from its first
    // start on.
    const int x = screen.x + (screen.width - frameWidth) / 2;
    // A frame taller than the screen gives a negative half, so it starts above the screen's top
    // edge.
    const int y = screen.y + (screen.height - frameHeight) / 2;
    return {units.toPixelsX(units.positionToUnitsX(x)), units.toPixelsY(units.positionToUnitsY(y)), frameWidth,
        frameHeight};
}

} // namespace varnel::ui
