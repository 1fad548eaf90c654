#include "ui/placement_rule.hpp"

#include "settings/number_reading.hpp"

namespace varnel::ui {

bool placementShowsWindow(settings::Settings& settings)
{
    if (settings::wholeNumberReading(settings.readValue(placementSection, "XPosit", "")) == 0)
        return false;
    const settings::FixedText<20> maximize(settings.readValue(placementSection, "Maximize", ""));
    return maximize == "Yes";
}

} // namespace varnel::ui
