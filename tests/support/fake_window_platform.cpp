/*
 * Keeps the focus and message texts for tests to read; focusing the stop that already has it posts
 * no event.
 */
#include "tests/support/fake_window_platform.hpp"

namespace varnel::test {

void FakeWindowPlatform::focus(int tabStop)
{
    if (focused == tabStop)
        return;
    focused = tabStop;
    m_queue.post({ui::Event::selected, tabStop});
}

void FakeWindowPlatform::showMessage(std::string_view caption, std::string_view text)
{
    messages.emplace_back(caption);
    messages.emplace_back(text);
}

} // namespace varnel::test
