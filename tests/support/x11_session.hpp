#pragma once

#include "tests/support/program_run.hpp"

#include <xcb/xcb.h>

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace varnel::test {

// Rectangle on the screen, in pixels.
struct ScreenRect {
    int x = 0, y = 0, width = 0, height = 0;
};

// A private X server (Xvfb on a display number it picks itself), with a
// small window manager when asked for, and a client connection to it.
class X11Session {
public:
    enum class WindowManager { none, openbox };
    explicit X11Session(WindowManager manager, int width = 1280, int height = 1024);
    ~X11Session();
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    bool ready() const { return m_connection != nullptr; }
    std::string display() const { return std::string(1, ':').append(std::to_string(m_displayNumber)); }

    // The top-level window (the client, not the frame) titled `title`, once
    // it is mapped; 0 when none shows up within `seconds`.
    xcb_window_t waitForWindow(const std::string& title, double seconds);
    // The window's outer rectangle: its window-manager frame when it has one.
    ScreenRect outerRect(xcb_window_t window);
    ScreenRect clientRect(xcb_window_t window);
    // Whether _NET_WM_STATE holds both maximized states.
    bool isMaximized(xcb_window_t window);
    // ICCCM WM_STATE: 1 normal, 3 iconic, 0 none.
    int wmState(xcb_window_t window);
    // Asks the window manager to close it, as its close button does.
    void requestClose(xcb_window_t window);
    // Asks the window manager to minimize it.
    void requestIconify(xcb_window_t window);
    // Asks the window manager to move it, as a pager or the user's drag does:
    // the outer frame's top-left corner to `x`, `y`.
    void requestMove(xcb_window_t window, int x, int y);
    // The pixels of the window's outer rectangle as 32-bit BGRX rows.
    std::vector<std::uint32_t> grab(xcb_window_t window, ScreenRect& rect);
    // Waits until `condition` holds or `seconds` pass.
    template <typename Condition> bool waitFor(Condition condition, double seconds);

private:
    xcb_atom_t atom(const char* name);
    std::optional<std::string> title(xcb_window_t window);
    xcb_window_t findTitled(xcb_window_t parent, const std::string& title);
    xcb_window_t frameOf(xcb_window_t window);
    void sendToRoot(
        xcb_window_t window, xcb_atom_t type, std::uint32_t data0, std::uint32_t data1, std::uint32_t data2);

    std::optional<BackgroundProcess> m_server;
    std::optional<BackgroundProcess> m_manager;
    int m_displayNumber = -1;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

void sleepSeconds(double seconds);

template <typename Condition> bool X11Session::waitFor(Condition condition, double seconds)
{
    // Fine steps, so that the benchmark's times are not rounded to them.
    for (double waited = 0; waited < seconds; waited += 0.002) {
        if (condition())
            return true;
        sleepSeconds(0.002);
    }
    return condition();
}

} // namespace varnel::test
