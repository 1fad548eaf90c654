#include "ui/placement.hpp"

#include "settings/number_reading.hpp"

#include <algorithm>
#include <climits>

namespace varnel::ui {

namespace {

int readWhole(settings::Settings& settings, std::string_view section, std::string_view key)
{
    const std::int64_t value = settings::wholeNumberReading(settings.readValue(section, key, ""));
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

} // namespace

void restoreWindowPlacement(settings::Settings& settings, std::string_view section, WindowGeometry& window)
{
    if (readWhole(settings, section, "XPosit") == 0)
        return;
    if (!window.isMaximized()) {
        const int x = readWhole(settings, section, "XPosit");
        const int y = readWhole(settings, section, "YPosit");
        if (y != 0) {
            if (window.isResizable()) {
                const int w = readWhole(settings, section, "Width");
                const int h = readWhole(settings, section, "Height");
                if (w != 0 && h != 0)
                    window.setPosition(x, y, w, h);
            } else {
                window.setPosition(x, y, window.width(), window.height());
            }
        }
    }
    const settings::FixedText<20> maximize(settings.readValue(section, "Maximize", ""));
    window.setMaximized(maximize == "Yes");
}

void saveWindowPlacement(settings::Settings& settings, std::string_view section, WindowGeometry& window)
{
    const bool maximized = window.isMaximized();
    window.setMaximized(false);
    if (window.isMinimized())
        return;
    settings.writeValue(section, "Maximize", maximized ? "Yes" : "No");
    settings.writeValue(section, "XPosit", settings::decimalText(window.x()));
    settings.writeValue(section, "YPosit", settings::decimalText(window.y()));
    settings.writeValue(section, "Width", settings::decimalText(window.width()));
    settings.writeValue(section, "Height", settings::decimalText(window.height()));
}

} // namespace varnel::ui
