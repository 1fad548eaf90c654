#pragma once

#include "ui/bindings.hpp"
#include "ui/window_behaviour.hpp"
#include "ui/window_design.hpp"
#include "ui/window_module.hpp"
#include "ui/window_platform.hpp"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace varnel::ui {

// The part of the main window that both toolkits share: the queue, the
// behaviour and the loop behind it; what was typed where and when it is
// judged; which value each text shows, and which texts a display or a
// refresh draws again. A view builds its controls, turns its toolkit's
// signals into the calls below, and supplies only drawing and measuring a
// text and reading what was typed.
class WindowView : public WindowPlatform {
public:
    // `beep` is the simple beep (a seam for the tests).
    WindowView(WindowContext& context, std::function<void()> beep);

    // Whether an `Event::closeWindow` has been handled: the loop is over.
    [[nodiscard]] bool closed() const { return m_loop.closed(); }

    // WindowPlatform: the field being typed into keeps its text through a
    // display of the whole window, and is judged when it is left.
    void display(int fieldNumber) override;
    void refreshDisplayStrings() override;
    void beep() override { m_beep(); }

protected:
    // Shows every label, display string, entry and spin box from its value;
    // the view calls it once its controls exist.
    void showAll();
    // Shows the bound value of one control, unless it shows that already.
    void showText(const ControlDesign& control);

    // The width in pixels of a label or display string designed without a
    // size: that of its text or, when it is right-aligned, that of the
    // widest text its picture can produce, so that a column keeps its place
    // whatever it shows. Thirty strings share three picture widths, so each
    // is measured once.
    [[nodiscard]] int fittedWidth(const ControlDesign& control, const std::string& text);
    // Whether a control takes the fitted width of each text it shows: a
    // label or display string designed without a size. A right-aligned one
    // keeps one width, its picture's widest; every other control keeps the
    // size it was built with.
    [[nodiscard]] static bool fitsItsText(const ControlDesign& control);

    // The focus has moved to this control (0: to none of the window's). A
    // field that is left is judged first, so that its rejection is handled
    // before the selection of the control that took the focus.
    void focusMovedTo(int fieldNumber);
    // The user's own keystroke changed the text of this field.
    void typedInto(int fieldNumber) { m_typing.insert(fieldNumber); }
    // An arrow of a spin box, `steps` up (negative: down): the bound value
    // moves within the range and, when it changed, is shown and reported.
    void stepped(int fieldNumber, int steps);
    // The system menu, Alt+F4, the title bar or an end request: what is
    // being typed goes into its value without an event, then the close.
    void closeRequested();
    void raise(Event event, int fieldNumber);
    // Handles the waiting events; nothing while a handler is still running
    // (the toolkit's own loop inside a message box).
    void dispatchEvents();

    [[nodiscard]] int focusField() const { return m_focusField; }

    // Draws `text` in the control: a label's or display string's text, an
    // entry's text, a spin box's number.
    virtual void putText(const ControlDesign& control, const std::string& text) = 0;
    // How wide `text` is drawn in the control, in pixels.
    [[nodiscard]] virtual int measureText(const ControlDesign& control, const std::string& text) = 0;
    // What the user left in an entry or spin box, as the toolkit holds it.
    [[nodiscard]] virtual std::string typedText(int fieldNumber) const = 0;
    // An event is waiting: a view that hands it out later asks for that here.
    virtual void eventRaised() { }

    WindowContext& m_context;

private:
    enum class Judging { raiseRejected, silent };
    void takeTyped(int fieldNumber, Judging judging);

    std::function<void()> m_beep;
    EventQueue m_queue;
    WindowBehaviour m_behaviour;
    WindowEventLoop m_loop;
    std::map<int, std::string> m_shown; // labels and display strings
    std::map<int, int> m_widestTexts; // picture width to pixels
    std::set<int> m_typing; // fields typed into since their value was last shown
    int m_focusField = 0;
    bool m_dispatching = false;
};

} // namespace varnel::ui
