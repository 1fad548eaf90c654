#pragma once

#include "platform/program_starter.hpp"
#include "settings/settings.hpp"
#include "settings/values.hpp"
#include "ui/field_numbers.hpp"
#include "ui/window_events.hpp"
#include "ui/window_platform.hpp"

#include <string>
#include <string_view>

namespace varnel::ui {

// The texts of the three Notepad buttons: fixed, each naming a file in the
// current directory whatever the settings say.
inline constexpr std::string_view openIniCommand = "notepad.exe .\\VARNEL.INI";
inline constexpr std::string_view helpCommand = "notepad.exe .\\readme.txt";
inline constexpr std::string_view openLogCommand = "notepad.exe .\\VARNEL.LOG";

// The message box of a Notepad button whose program could not be started.
inline constexpr std::string_view startFailureCaption = "Varnel";

inline constexpr std::string_view reminderCaption = "Varnel Reminder";
inline constexpr std::string_view reminderText = "You cannot save File Definition #0.|Choose a value between 1 and 15.";

inline constexpr std::string_view unsavedCaption = "Varnel";

// What the window says when a write it made to the settings file failed:
// which file, and why, as far as the system can tell.
[[nodiscard]] std::string unsavedSettingsText(const settings::Settings& settings);

// What the main window does with each event: by event number for the
// window's own events, then by field number for the controls. Works on the
// program-wide values; the platform shows them.
class WindowBehaviour {
public:
    // `installedReadme` is what Help opens where the current folder has no
    // readme.txt (empty: none).
    WindowBehaviour(settings::ProgramValues& values, settings::Settings& settings, platform::ProgramStarter& starter,
        WindowPlatform& platform, EventQueue& queue, std::string installedReadme = {});

    // Handles one event to its end; every unknown combination is ignored,
    // `Event::closeWindow` included (the window never cancels a close).
    void handle(WindowEvent event);

private:
    void handleWindowEvent(WindowEvent event);
    void handleFieldEvent(WindowEvent event);
    void refresh();
    void select(int fieldNumber);
    void runNotepad(std::string_view commandLine);
    [[nodiscard]] std::string helpCommandLine() const;
    void loadSelectedDefinition();
    void save();
    void clear();
    void describeStyle();
    void storeNumberInUse();

    settings::ProgramValues& m_values;
    settings::Settings& m_settings;
    platform::ProgramStarter& m_starter;
    WindowPlatform& m_platform;
    EventQueue& m_queue;
    std::string m_installedReadme;
    bool m_initialised = false; // by the first `Event::openWindow` or `Event::gainFocus`
};

// The style description of a style: the dated texts for 1 to 3 (cut to the
// field's 10 characters), "normal" for any other value.
settings::StyleDescriptionText styleDescription(std::int64_t style);

// Takes events off the queue one at a time, drops an `Event::selected` whose
// control no longer holds the focus, and refreshes the display strings
// after each handled event.
class WindowEventLoop {
public:
    WindowEventLoop(WindowBehaviour& behaviour, EventQueue& queue, WindowPlatform& platform);

    void raise(WindowEvent event) { m_queue.post(event); }
    // Handles every waiting event; stops after an `Event::closeWindow`.
    void dispatchPending();
    // Whether an `Event::closeWindow` has been handled: the loop is over.
    [[nodiscard]] bool closed() const { return m_closed; }

private:
    WindowBehaviour& m_behaviour;
    EventQueue& m_queue;
    WindowPlatform& m_platform;
    bool m_closed = false;
};

} // namespace varnel::ui
