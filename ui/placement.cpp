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
    const settings::MaximizeText maximize(settings.read(key::maximize));
    window.setMaximized(maximize == "Yes");
}

void saveWindowPlacement(settings::Settings& settings, WindowGeometry& window)
{
    const bool maximized = window.isMaximized();
    window.setMaximized(false);
    if (window.isMinimized())
        return;
    settings.write(key::maximize, maximized ? "Yes" : "No");
    settings.write(key::xPosit, std::to_string(window.x()));
    settings.write(key::yPosit, std::to_string(window.y()));
    settings.write(key::width, std::to_string(window.width()));
    settings.write(key::height, std::to_string(window.height()));
}

} // namespace varnel::ui
