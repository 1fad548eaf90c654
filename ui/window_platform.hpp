#pragma once

#include "ui/window_events.hpp"

#include <string_view>

namespace varnel::ui {

// The services of the window that the behaviour relies on: `WindowView`
// gives the displaying and the beep for both views, each view the focus and
// the message box; the behaviour tests put a fake behind it.
class WindowPlatform {
public:
    virtual ~WindowPlatform() = default;
    // Shows the current text of the control's bound value in it (field 0:
    // every control), replacing whatever was typed there.
    virtual void display(int fieldNumber) = 0;
    // Gives the input focus to a tab stop; the focus change itself raises
    // `Event::selected` when the control did not hold the focus.
    virtual void focus(int tabStop) = 0;
    // Whether the control holds the input focus now.
    [[nodiscard]] virtual bool holdsFocus(int fieldNumber) const = 0;
    // Redraws each display string whose bound value changed since it was
    // last shown; runs after every handled event.
    virtual void refreshDisplayStrings() = 0;
    // The simple beep.
    virtual void beep() = 0;
    // A modal message box owned by the window, with one "OK" button and no
    // icon; `text` holds its lines separated by '\n'. Returns when closed,
    // with the focus back where it was.
    virtual void showMessage(std::string_view caption, std::string_view text) = 0;
};

} // namespace varnel::ui
