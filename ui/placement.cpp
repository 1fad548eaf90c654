#include "ui/placement.hpp"

#include <algorithm>
#include <climits>

namespace varnel::ui {

namespace key = settings::key;

namespace {

int readWhole(settings::Settings& settings, const settings::Key& key)
{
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
    window.setMaximized(maximize == "Yes");
}

void saveWindowPlacement(settings::Settings& settings, PlacedWindow& window)
{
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
    const int y = screen.y + (screen.height - frameHeight) / 2;
    return {units.toPixelsX(units.positionToUnitsX(x)), units.toPixelsY(units.positionToUnitsY(y)), frameWidth,
        frameHeight};
}

} // namespace varnel::ui
