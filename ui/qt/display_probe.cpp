/*
 * Picks the window system from environment variables, trying a real connection only where X11 is
 * in question. A platform named by the user that is not xcb is accepted untested; Wayland counts
 * only when neither DISPLAY nor QT_QPA_PLATFORM is set.
 */
#include "ui/qt/display_probe.hpp"

#include <cstdlib>
#include <string_view>
#include <xcb/xcb.h>

namespace varnel::ui::qt {

namespace {

std::string_view environment(const char* name)
{
    const char* value = std::getenv(name);
    // An unset variable becomes empty text, because a string_view must not be built from a null
    // pointer.
    return value ? value : "";
}

bool xServerAnswers()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    // xcb_connect reports failure through the connection's error state, and even a failed
    // connection must be disconnected to free it.
    const bool answers = connection && xcb_connection_has_error(connection) == 0;
    if (connection)
        xcb_disconnect(connection);
    return answers;
}

} // namespace

DisplayChoice chooseDisplay()
{
    const std::string_view given = environment("QT_QPA_PLATFORM");
    const std::string_view display = environment("DISPLAY");
    if (!given.empty() && !given.starts_with("xcb"))
        return {DisplayChoice::Kind::given, {}};
    if (!display.empty()) {
        if (xServerAnswers())
            return {given.empty() ? DisplayChoice::Kind::x11 : DisplayChoice::Kind::given, {}};
        return {DisplayChoice::Kind::none, "cannot connect to the X display " + std::string(display)};
    }
    if (!given.empty())
        return {DisplayChoice::Kind::none, "no X display for QT_QPA_PLATFORM=" + std::string(given)};
    if (!environment("WAYLAND_DISPLAY").empty())
        return {DisplayChoice::Kind::wayland, {}};
    return {DisplayChoice::Kind::none, "no display"};
}

} // namespace varnel::ui::qt
