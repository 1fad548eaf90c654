#pragma once

#include <deque>

namespace varnel::ui {

// The events the window platform delivers.
enum class Event {
    accepted,
    newSelection,
    rejected,
    selected,
    closeWindow,
    openWindow,
    gainFocus,
};

// One event as the platform delivers it.
struct WindowEvent {
    Event event;
    int fieldNumber;
};

// The window's event queue: events wait their turn here, including those
// that a handler posts while the event in hand is being handled.
class EventQueue {
public:
    void post(WindowEvent event) { m_events.push_back(event); }
    [[nodiscard]] bool empty() const { return m_events.empty(); }
    [[nodiscard]] WindowEvent take();
    void clear() { m_events.clear(); }

private:
    std::deque<WindowEvent> m_events;
};

} // namespace varnel::ui
