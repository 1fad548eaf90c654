#pragma once

#include "settings/settings.hpp"

namespace varnel::ui {

// Whether restoring the window placement from section `Main` would show the
// window at once: a non-zero `XPosit` and `Maximize` "Yes" (exact case).
// An automatic run opens the window only then; a hidden window that is never
// shown changes nothing anyone can see.
[[nodiscard]] bool placementShowsWindow(settings::Settings& settings);

} // namespace varnel::ui
