#pragma once

#include <string>

namespace varnel::ui::qt {

// Which window system the window toolkit is to use, decided before the
// toolkit starts (it ends the process when it cannot open its platform).
struct DisplayChoice {
    enum class Kind {
        given, // QT_QPA_PLATFORM names one: the user's choice is kept
        x11, // an X server answers on DISPLAY (XWayland too)
        wayland, // only a Wayland display is offered
        none, // nothing to show a window on; `failure` says why
    };
    Kind kind = Kind::none;
    std::string failure;
};

// Looks at the environment and, for X11, connects once to the X server to
// see that it answers. X11 wins over Wayland, because only X11 lets a
// program place its own window.
[[nodiscard]] DisplayChoice chooseDisplay();

} // namespace varnel::ui::qt
