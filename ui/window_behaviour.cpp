#include "ui/window_behaviour.hpp"

#include "platform/write_check.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace varnel::ui {

namespace {

// Where Save puts the edited path, by the style the definition had before:
// a dated definition keeps showing its probed name, so the path goes to its
// base name, which is what the settings file holds for it. A negative style
// goes that way too, although the check pass treats it as normal; the
// settings file gets the path either way, and only the row's name waits for
// the next start. Every other style puts the path in the name.
bool savesToBaseName(std::int64_t style) { return style < 0 || settings::isDatedStyle(style); }

} // namespace

settings::StyleDescriptionText styleDescription(std::int64_t style)
{
    if (!settings::isDatedStyle(style))
        return settings::StyleDescriptionText("normal");
    // The texts are eleven characters; the field keeps ten of them.
    return settings::StyleDescriptionText("AAAAMMDD-" + std::to_string(style) + "D");
}

WindowBehaviour::WindowBehaviour(settings::ProgramValues& values, settings::Settings& settings,
    platform::ProgramStarter& starter, WindowPlatform& platform, EventQueue& queue, std::string installedReadme)
    : m_values(values), m_settings(settings), m_starter(starter), m_platform(platform), m_queue(queue),
      m_installedReadme(std::move(installedReadme))
{
}

void WindowBehaviour::handle(WindowEvent event)
{
    handleWindowEvent(event);
    handleFieldEvent(event);
}

void WindowBehaviour::handleWindowEvent(WindowEvent event)
{
    switch (event.event) {
    case Event::openWindow:
        if (!m_initialised) {
            refresh();
            m_initialised = true;
        }
        select(field::firstHeading);
        break;
    case Event::gainFocus:
        refresh();
        m_initialised = true;
        break;
    case Event::rejected:
        m_platform.beep();
        m_platform.display(event.fieldNumber);
        select(event.fieldNumber);
        break;
    default:
        break;
    }
}

void WindowBehaviour::handleFieldEvent(WindowEvent event)
{
    const auto is
        = [&](int fieldNumber, Event kind) { return event.fieldNumber == fieldNumber && event.event == kind; };
    if (is(field::openIni, Event::accepted))
        runNotepad(openIniCommand);
    else if (is(field::help, Event::accepted))
        runNotepad(helpCommandLine());
    else if (is(field::selectedDefinitionSpin, Event::newSelection))
        loadSelectedDefinition();
    else if (is(field::save, Event::selected))
        save();
    else if (is(field::clear, Event::selected))
        clear();
    else if (is(field::styleSpin, Event::newSelection))
        describeStyle();
    else if (is(field::openLog, Event::accepted))
        runNotepad(openLogCommand);
    else if (is(field::close, Event::accepted))
        m_queue.post({Event::closeWindow, field::window});
    else if (is(field::ok, Event::accepted))
        storeNumberInUse();
}

void WindowBehaviour::refresh() { m_platform.display(field::window); }

void WindowBehaviour::select(int fieldNumber) { m_platform.focus(tabStopFor(fieldNumber)); }

// A button that does nothing visible would leave the user guessing: a
// program that cannot be started is said, with the file it was to open.
void WindowBehaviour::runNotepad(std::string_view commandLine)
{
    if (const auto failure = m_starter.run(commandLine))
        m_platform.showMessage(startFailureCaption, "Cannot open " + failure->target + ": " + failure->reason + ".");
    refresh();
}

// The current folder's readme.txt, or else the installed one: a window
// started where nobody put a readme still has its help.
std::string WindowBehaviour::helpCommandLine() const
{
    if (m_installedReadme.empty() || platform::isExistingFile(".\\readme.txt"))
        return std::string(helpCommand);
    return "notepad.exe " + m_installedReadme;
}

void WindowBehaviour::loadSelectedDefinition()
{
    auto& editor = m_values.editor;
    const int n = editor.selectedDefinition;
    if (n < 1 || n > settings::definitionCount) {
        editor.sizeLimit = 0;
        editor.path.store("");
    } else {
        editor.sizeLimit = m_values.definition(n).sizeLimit;
        editor.path = m_values.definition(n).name;
    }
    m_platform.display(field::sizeLimitEntry);
    m_platform.display(field::pathEntry);
}

void WindowBehaviour::save()
{
    auto& editor = m_values.editor;
    const int n = editor.selectedDefinition;
    if (n < 1 || n > settings::definitionCount) {
        m_platform.beep();
        std::string text(reminderText);
        std::replace(text.begin(), text.end(), '|', '\n');
        m_platform.showMessage(reminderCaption, text);
        return;
    }
    auto& definition = m_values.definition(n);
    if (savesToBaseName(definition.style))
        definition.baseName = editor.path;
    else
        definition.name = editor.path;
    definition.sizeLimit = editor.sizeLimit;
    definition.style = editor.style;
    (void)m_settings.takeWriteFailure();
    m_settings.writeConfiguredName(n, editor.path.unpadded());
    // The row shows the new name; the user must learn that the file does not.
    if (m_settings.takeWriteFailure())
        m_platform.showMessage(unsavedCaption, unsavedSettingsText(m_settings));
}

std::string unsavedSettingsText(const settings::Settings& settings)
{
    const std::string why = platform::whyNotWritable(settings.fileName());
    return "The settings file " + settings.fileName() + " could not be written"
        + (why.empty() ? std::string() : ": " + why) + ".\nChanges made in the window are not saved.";
}

void WindowBehaviour::clear()
{
    auto& editor = m_values.editor;
    editor.path.store("");
    editor.sizeLimit = 0;
    editor.style = 0;
    editor.styleDescription.store("");
    const int n = editor.selectedDefinition;
    if (n >= 1 && n <= settings::definitionCount)
        m_values.definition(n).style = 0;
    m_platform.display(field::styleSpin);
    editor.styleDescription.store("normal");
    m_platform.display(field::styleDescription);
    m_platform.display(field::pathEntry);
    m_platform.display(field::sizeLimitEntry);
}

void WindowBehaviour::describeStyle() { m_values.editor.styleDescription = styleDescription(m_values.editor.style); }

void WindowBehaviour::storeNumberInUse()
{
    m_values.numberInUse.store(std::to_string(m_values.editor.number));
    // The user's own value replaces the long one that was left in the file.
    m_values.numberInUseWasCut = false;
    m_platform.display(field::numberInUse);
}

WindowEventLoop::WindowEventLoop(WindowBehaviour& behaviour, EventQueue& queue, WindowPlatform& platform)
    : m_behaviour(behaviour), m_queue(queue), m_platform(platform)
{
}

void WindowEventLoop::dispatchPending()
{
    while (!m_closed && !m_queue.empty()) {
        const WindowEvent event = m_queue.take();
        // A focus that moved on meanwhile (a rejection took it back) means
        // the control was never really selected.
        if (event.event == Event::selected && !m_platform.holdsFocus(event.fieldNumber))
            continue;
        m_behaviour.handle(event);
        m_platform.refreshDisplayStrings();
        if (event.event == Event::closeWindow) {
            m_closed = true;
            m_queue.clear();
        }
    }
}

} // namespace varnel::ui
