/*
 * Decides from two stored settings alone, with no window needed, whether a restore would show it.
 */
#include "ui/placement_rule.hpp"

namespace varnel::ui {

bool placementShowsWindow(settings::Settings& settings)
{
    if (settings.readWholeNumber(settings::key::xPosit) == 0)
        return false;
    const settings::MaximizeText maximize(settings.read(settings::key::maximize));
    return maximize == "Yes";
}

} // namespace varnel::ui
