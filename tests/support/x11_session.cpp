/*
 * Runs a private X server for window tests, then inspects and steers the windows on it through one
 * client connection. The constructor starts Xvfb, connects to it and, when asked, starts openbox;
 * a step that fails leaves the connection null, so callers must see ready() return true before
 * using the window methods. Queries send a request and block for its reply, and a failed reply
 * becomes an empty, zero or false result. Requests to the window manager go out as messages to the
 * root window and return without waiting for their effect, so a test has to poll for it with
 * waitFor.
 */
#include "tests/support/x11_session.hpp"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace varnel::test {

namespace {

// XCB replies are allocated with malloc and belong to the caller, hence the deleter is free. A
// null reply is fine: unique_ptr does not call its deleter for null.
template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T> Reply<T> reply(T* pointer) { return Reply<T>(pointer, &std::free); }

} // namespace

void sleepSeconds(double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); }

X11Session::X11Session(WindowManager manager, int width, int height)
{
    // Display numbers well away from those that desktops and other tools
    // use (:0 above all), skipping any whose socket or lock exists; Xvfb
    // writes the number to the pipe once it accepts connections.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    std::string number;
    // Process 1234 starts at 100 + 34 = 134 and tries up to 153, so test processes running side by
    // side mostly start apart. A number skipped for its socket or lock uses up a try too.
    for (int candidate = 100 + getpid() % 400, tries = 0; tries < 20 && number.empty(); ++candidate, ++tries) {
        const std::string n = std::to_string(candidate);
        if (std::filesystem::exists("/tmp/.X11-unix/X" + n) || std::filesystem::exists("/tmp/.X" + n + "-lock"))
            continue;
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return;
        m_server.emplace(std::vector<std::string>{"Xvfb", ":" + n, "-displayfd", std::to_string(pipeFds[1]), "-screen",
                             "0", screen, "-nolisten", "tcp", "-noreset"},
            "/"); // the write end is inherited: Xvfb writes the number to it
        // Our copy of the write end must go before the read loop: while it stayed open, a server
        // that ended without writing a number would never give end of file, and the loop would
        // hang.
        close(pipeFds[1]);
        char c = 0;
        while (read(pipeFds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(pipeFds[0]);
        if (number.empty())
            m_server.reset(); // taken meanwhile: try the next one
    }
    if (number.empty())
        return;
    m_displayNumber = std::stoi(number);
    m_connection = xcb_connect(display().c_str(), nullptr);
    // xcb_connect reports failure through this check, not by a null pointer, and even a failed
    // connection has to be released with xcb_disconnect.
    if (xcb_connection_has_error(m_connection)) {
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    if (manager == WindowManager::openbox) {
        m_manager.emplace(
            std::vector<std::string>{"openbox", "--sm-disable"}, "/", std::vector<std::string>{"DISPLAY=" + display()});
        // The window manager is up once it names itself on the root window.
        const xcb_atom_t check = atom("_NET_SUPPORTING_WM_CHECK");
        const bool up = waitFor(
            [&] {
                auto r = reply(xcb_get_property_reply(
                    m_connection, xcb_get_property(m_connection, 0, m_root, check, XCB_ATOM_WINDOW, 0, 1), nullptr));
                // The length is in bytes: 4 is exactly one 32-bit window id. A property not yet
                // set gives a reply of length 0, so polling goes on.
                return r && xcb_get_property_value_length(r.get()) == 4;
            },
            10);
        if (!up) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
    }
}

X11Session::~X11Session()
{
    if (m_connection)
        xcb_disconnect(m_connection);
    // The manager ends before the server, so it does not lose its display while still running.
    m_manager.reset();
    m_server.reset();
}

xcb_atom_t X11Session::atom(const char* name)
{
    // The 0 (only_if_exists) makes the server create an unknown name, so the lookup also works
    // before any other client has used the atom.
    auto r = reply(xcb_intern_atom_reply(
        m_connection, xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::optional<std::string> X11Session::title(xcb_window_t window)
{
    // The limit of 256 counts 32-bit units, so at most 1024 bytes of a title are read.
    auto r = reply(xcb_get_property_reply(m_connection,
        xcb_get_property(m_connection, 0, window, atom("_NET_WM_NAME"), XCB_GET_PROPERTY_TYPE_ANY, 0, 256), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) == 0)
        return std::nullopt;
    return std::string(static_cast<const char*>(xcb_get_property_value(r.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(r.get())));
}

// Searches depth first, testing a window before its descendants; `parent` itself is not tested.
// The recursion is needed because a window manager puts the client inside a frame. A window that
// vanishes during the search gives no tree and counts as having no match.
xcb_window_t X11Session::findTitled(xcb_window_t parent, const std::string& wanted)
{
    auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, parent), nullptr));
    if (!tree)
        return 0;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (title(children[i]) == wanted)
            return children[i];
        if (const xcb_window_t found = findTitled(children[i], wanted))
            return found;
    }
    return 0;
}

xcb_window_t X11Session::waitForWindow(const std::string& wanted, double seconds)
{
    xcb_window_t found = 0;
    waitFor(
        [&] {
            found = findTitled(m_root, wanted);
            if (!found)
                return false;
            auto attributes = reply(
                xcb_get_window_attributes_reply(m_connection, xcb_get_window_attributes(m_connection, found), nullptr));
            // Viewable means that the window and its ancestors are all mapped, so a client whose
            // frame is still hidden does not pass.
            return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        },
        seconds);
    return found;
}

// Climbs until the parent is the root. Without a window manager a top-level window is already
// there and is returned itself.
xcb_window_t X11Session::frameOf(xcb_window_t window)
{
    for (;;) {
        auto tree = reply(xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr));
        if (!tree || tree->parent == m_root || tree->parent == 0)
            return window;
        window = tree->parent;
    }
}

ScreenRect X11Session::clientRect(xcb_window_t window)
{
    auto geometry = reply(xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, window), nullptr));
    // The geometry's own position is relative to the parent, which may be a frame, so the window's
    // corner 0, 0 is translated to root coordinates instead.
    auto origin = reply(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    if (!geometry || !origin)
        return {};
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

ScreenRect X11Session::outerRect(xcb_window_t window) { return clientRect(frameOf(window)); }

bool X11Session::isMaximized(xcb_window_t window)
{
    const xcb_atom_t vertical = atom("_NET_WM_STATE_MAXIMIZED_VERT");
    const xcb_atom_t horizontal = atom("_NET_WM_STATE_MAXIMIZED_HORZ");
    auto r = reply(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 32), nullptr));
    if (!r)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(r.get()));
    // Bytes to atoms: a value of 8 bytes holds 2. A window without the property gives 0, hence
    // false.
    const int count = xcb_get_property_value_length(r.get()) / 4;
    bool v = false, h = false;
    for (int i = 0; i < count; ++i) {
        v = v || atoms[i] == vertical;
        h = h || atoms[i] == horizontal;
    }
    return v && h;
}

int X11Session::wmState(xcb_window_t window)
{
    const xcb_atom_t state = atom("WM_STATE");
    // The property's type is the WM_STATE atom as well; the first of its two 32-bit values is the
    // state.
    auto r = reply(
        xcb_get_property_reply(m_connection, xcb_get_property(m_connection, 0, window, state, state, 0, 2), nullptr));
    if (!r || xcb_get_property_value_length(r.get()) < 4)
        return 0;
    return static_cast<int>(*static_cast<const std::uint32_t*>(xcb_get_property_value(r.get())));
}

// `window` is only named in the event; the event goes to the root, where the substructure masks
// deliver it to the window manager.
void X11Session::sendToRoot(
    xcb_window_t window, xcb_atom_t type, std::uint32_t data0, std::uint32_t data1, std::uint32_t data2)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    event.data.data32[0] = data0;
    event.data.data32[1] = data1;
    event.data.data32[2] = data2;
    xcb_send_event(m_connection, 0, m_root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
        reinterpret_cast<const char*>(&event));
    // No reply is awaited here, so without the flush the event could stay in the client's buffer.
    xcb_flush(m_connection);
}

void X11Session::requestClose(xcb_window_t window)
{
    // _NET_CLOSE_WINDOW: the window manager sends WM_DELETE_WINDOW, as its
    // close button and Alt+F4 do.
    sendToRoot(window, atom("_NET_CLOSE_WINDOW"), XCB_CURRENT_TIME, 2, 0);
}

void X11Session::requestIconify(xcb_window_t window)
{
    sendToRoot(window, atom("WM_CHANGE_STATE"), 3 /* IconicState */, 0, 0);
}

void X11Session::requestMove(xcb_window_t window, int x, int y)
{
    // _NET_MOVERESIZE_WINDOW from a pager (source 2), x and y given, north-west
    // gravity: the frame's corner goes there.
    constexpr std::uint32_t northWest = 1, xGiven = 1u << 8, yGiven = 1u << 9, fromPager = 2u << 12;
    // The flags add up to 1 + 256 + 512 + 8192 = 8961. Width and height are not flagged as given,
    // so the size stays as it is.
    sendToRoot(window, atom("_NET_MOVERESIZE_WINDOW"), northWest | xGiven | yGiven | fromPager,
        static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
}

std::vector<std::uint32_t> X11Session::grab(xcb_window_t window, ScreenRect& rect)
{
    rect = outerRect(window);
    // Reads from the root, so the frame is included, as is whatever covers the window. The
    // rectangle must lie within the screen, or the request fails and the result is empty, with
    // `rect` still set.
    auto image = reply(xcb_get_image_reply(m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root, static_cast<std::int16_t>(rect.x),
            static_cast<std::int16_t>(rect.y), static_cast<std::uint16_t>(rect.width),
            static_cast<std::uint16_t>(rect.height), ~0u),
        nullptr));
    if (!image)
        return {};
    const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image.get()));
    // Four bytes per pixel, row after row: the pixel at column 3 of row 2 in a rectangle 100 wide
    // is element 203.
    return std::vector<std::uint32_t>(data, data + xcb_get_image_data_length(image.get()) / 4);
}

} // namespace varnel::test
