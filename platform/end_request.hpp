#pragma once

#include <memory>

namespace varnel::platform {

// While the object lives, SIGTERM, SIGINT and SIGHUP no longer end the
// process at once: each one becomes a request to end that the window's event
// loop answers as it answers Close, so the settings are written back. One
// object at a time; the signals' default actions come back with its end.
class EndRequestWatch {
public:
    EndRequestWatch();
    ~EndRequestWatch();
    EndRequestWatch(const EndRequestWatch&) = delete;
    EndRequestWatch& operator=(const EndRequestWatch&) = delete;

    // A descriptor that becomes readable once such a request has come, for
    // an event loop to watch beside its own events; -1 where the system
    // offers none.
    [[nodiscard]] int descriptor() const;

    // Whether such a request has come: the window then closes for the
    // system, and nobody waits to answer a message box.
    [[nodiscard]] bool requested() const;

private:
    // What the system watches with; none where it offers nothing.
    struct Channel;
    std::unique_ptr<Channel> m_channel;
};

} // namespace varnel::platform
