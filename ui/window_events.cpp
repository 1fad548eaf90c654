/*
 * Hands out the waiting events oldest first.
 */
#include "ui/window_events.hpp"

namespace varnel::ui {

WindowEvent EventQueue::take()
{
    // Needs a non-empty queue; copied first because pop_front destroys the element.
    const WindowEvent event = m_events.front();
    m_events.pop_front();
    return event;
}

} // namespace varnel::ui
