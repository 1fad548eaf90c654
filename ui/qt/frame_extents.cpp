#include "ui/qt/frame_extents.hpp"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <xcb/xcb.h>

namespace varnel::ui::qt {

namespace {

struct FreeReply {
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// A window manager answers within a few milliseconds, but one busy on a
// loaded machine may take some hundreds, and a window first placed without
// its frame stands off centre by half its title bar. One that lists the
// request but never answers must not hold up the start for long: a second.
constexpr int answerWaitMilliseconds = 1000;

struct Atoms {
    xcb_atom_t supported = XCB_ATOM_NONE;
    xcb_atom_t request = XCB_ATOM_NONE;
    xcb_atom_t extents = XCB_ATOM_NONE;
};

Atoms internAtoms(xcb_connection_t* connection)
{
    const auto ask = [&](const char* name) {
        return xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    };
    // All three asked before the first answer is awaited: one round trip.
    const xcb_intern_atom_cookie_t cookies[]
        = {ask("_NET_SUPPORTED"), ask("_NET_REQUEST_FRAME_EXTENTS"), ask("_NET_FRAME_EXTENTS")};
    xcb_atom_t atoms[3] = {};
    for (int i = 0; i < 3; ++i) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        atoms[i] = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }
    return {atoms[0], atoms[1], atoms[2]};
}

bool managerOffers(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, atoms.supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->format != 32)
        return false;
    const auto* listed = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(listed, listed + count, atoms.request) != listed + count;
}

bool readExtents(xcb_connection_t* connection, xcb_window_t window, const Atoms& atoms, QMargins& margins)
{
    const Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atoms.extents, XCB_ATOM_CARDINAL, 0, 4), nullptr));
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return false;
    // Left, right, top, bottom.
    const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    margins = QMargins(
        static_cast<int>(sides[0]), static_cast<int>(sides[2]), static_cast<int>(sides[1]), static_cast<int>(sides[3]));
    return true;
}

xcb_connection_t* connectionOf()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

std::optional<QPoint> deviceClientPosition(QWidget& widget)
{
    xcb_connection_t* connection = connectionOf();
    if (!connection)
        return std::nullopt;
    const auto window = static_cast<xcb_window_t>(widget.winId());
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return std::nullopt;
    const Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, tree->root, 0, 0), nullptr));
    if (!place)
        return std::nullopt;
    return QPoint(place->dst_x, place->dst_y);
}

void moveClientToDevicePixel(QWidget& widget, QPoint place)
{
    xcb_connection_t* connection = connectionOf();
    if (!connection)
        return;
    // A managed window's request goes to the window manager, which takes it
    // in the screen's coordinates; the toolkit's size hints ask for the
    // client area's own corner (static gravity).
    const std::uint32_t values[] = {static_cast<std::uint32_t>(place.x()), static_cast<std::uint32_t>(place.y())};
    xcb_configure_window(
        connection, static_cast<xcb_window_t>(widget.winId()), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    xcb_flush(connection);
}

QMargins expectedFrameMargins(QWidget& widget)
{
    xcb_connection_t* connection = connectionOf();
    if (!connection)
        return {};
    const auto window = static_cast<xcb_window_t>(widget.winId());
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
    if (!tree)
        return {};
    const Atoms atoms = internAtoms(connection);
    if (!managerOffers(connection, tree->root, atoms))
        return {};
    xcb_client_message_event_t request{};
    request.response_type = XCB_CLIENT_MESSAGE;
    request.format = 32;
    request.window = window;
    request.type = atoms.request;
    xcb_send_event(connection, 0, tree->root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
        reinterpret_cast<const char*>(&request));
    xcb_flush(connection);
    const QDeadlineTimer deadline(answerWaitMilliseconds);
    QMargins margins;
    while (!readExtents(connection, window, atoms, margins)) {
        if (deadline.hasExpired())
            return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The window manager counts device pixels; the widget is placed in the
    // toolkit's scaled ones. Each side is scaled and rounded as the toolkit
    // does with the frame it reports once the window is shown, so that the
    // place a move asks for is the place read back when it is saved.
    const qreal ratio = widget.windowHandle() ? widget.windowHandle()->devicePixelRatio() : 1.0;
    return QMargins(qRound(margins.left() / ratio), qRound(margins.top() / ratio), qRound(margins.right() / ratio),
        qRound(margins.bottom() / ratio));
}

} // namespace varnel::ui::qt
