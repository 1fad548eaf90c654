#include "ui/window_view.hpp"

#include <algorithm>

namespace varnel::ui {

WindowView::WindowView(WindowContext& context, std::function<void()> beep)
    : m_context(context), m_beep(std::move(beep)),
      m_behaviour(context.values, context.settings, context.starter, *this, m_queue, context.installedReadme),
      m_loop(m_behaviour, m_queue, *this)
{
}

void WindowView::display(int fieldNumber)
{
    // Having the focus is not enough: without a keystroke since its last drawing, the focused
    // field is redrawn like the others.
    const std::optional<int> beingTyped
        = m_typing.count(m_focusField) ? std::optional<int>(m_focusField) : std::nullopt;
    for (const ControlDesign& control : mainWindowDesign()) {
        if (displayShows(control, fieldNumber, beingTyped))
            showText(control);
    }
}

void WindowView::refreshDisplayStrings()
{
    for (const ControlDesign& control : mainWindowDesign()) {
        // A string never drawn counts as showing an empty text, because the lookup inserts one.
        if (control.kind == ControlKind::displayString
            && boundText(m_context.values, control) != m_shown[control.field])
            showText(control);
    }
}

void WindowView::showAll()
{
    for (const ControlDesign& control : mainWindowDesign()) {
        const bool text = control.kind == ControlKind::label || control.kind == ControlKind::displayString;
        if (text || control.binding != Binding::none)
            showText(control);
    }
}

void WindowView::showText(const ControlDesign& control)
{
    std::string text = boundText(m_context.values, control);
    m_typing.erase(control.field);
    if (control.kind == ControlKind::label || control.kind == ControlKind::displayString) {
        // Nobody types into these: what they show is what was last drawn.
        const auto shown = m_shown.find(control.field);
        if (shown != m_shown.end() && shown->second == text)
            return;
        m_shown[control.field] = text;
    }
    putText(control, text);
}

bool WindowView::fitsItsText(const ControlDesign& control)
{
    return control.width == 0 && (control.kind == ControlKind::label || control.kind == ControlKind::displayString);
}

int WindowView::fittedWidth(const ControlDesign& control, const std::string& text)
{
    if (textAlignment(control) != Alignment::right)
        return measureText(control, text);
    auto [widest, added] = m_widestTexts.try_emplace(control.pictureWidth, 0);
    // A picture width is new only once: for width 13, thirteen zeros are measured and later calls
    // reuse the result.
    if (added)
        widest->second = measureText(control, std::string(static_cast<std::size_t>(control.pictureWidth), '0'));
    return widest->second;
}

void WindowView::focusMovedTo(int fieldNumber)
{
    // m_focusField stays as it was, so coming back from a message box to the same control judges
    // nothing and raises no second selection.
    if (fieldNumber == field::window || fieldNumber == m_focusField)
        return; // another window (a message box), or the same control again
    const int leaving = m_focusField;
    m_focusField = fieldNumber;
    if (const ControlDesign* left = findControl(leaving); left && takesTyping(*left))
        takeTyped(leaving, Judging::raiseRejected);
    raise(Event::selected, fieldNumber);
}

void WindowView::stepped(int fieldNumber, int steps)
{
    const ControlDesign* control = findControl(fieldNumber);
    if (!control || control->kind != ControlKind::spinBox)
        return;
    const std::int64_t before = boundNumber(m_context.values, *control);
    // A value of 1 stepped up by 40 gives 41, which a maximum of 15 holds at 15.
    const std::int64_t after = std::clamp<std::int64_t>(before + steps, control->minimum, control->maximum);
    if (after == before)
        return; // a step beyond the range raises nothing
    // Stored before the event is raised, so that its handler works on the new value.
    storeBoundNumber(m_context.values, *control, after);
    showText(*control);
    raise(Event::newSelection, fieldNumber);
}

void WindowView::closeRequested()
{
    if (const ControlDesign* typing = findControl(m_focusField); typing && takesTyping(*typing))
        takeTyped(m_focusField, Judging::silent);
    raise(Event::closeWindow, field::window);
}

void WindowView::raise(Event event, int fieldNumber)
{
    m_loop.raise({event, fieldNumber});
    eventRaised();
}

void WindowView::dispatchEvents()
{
    if (m_dispatching)
        return;
    m_dispatching = true;
    m_loop.dispatchPending();
    m_dispatching = false;
}

void WindowView::takeTyped(int fieldNumber, Judging judging)
{
    // Both callers have already found this control, so the pointer is not null.
    const ControlDesign& control = *findControl(fieldNumber);
    // On a refusal the bound value, the text in the control and its typing mark all stay, until a
    // later showText puts the stored value back.
    if (!storeTyped(m_context.values, control, typedText(fieldNumber))) {
        if (judging == Judging::raiseRejected)
            raise(Event::rejected, fieldNumber);
        return;
    }
    // A number is shown as its picture writes it; a path stays as typed.
    if (control.binding != Binding::editorPath)
        showText(control);
}

} // namespace varnel::ui
