#pragma once

#include "platform/program_starter.hpp"
#include "platform/result.hpp"
#include "settings/settings.hpp"
#include "settings/values.hpp"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace varnel::ui {

// What the main window works on, for its whole life.
struct WindowContext {
    settings::ProgramValues& values;
    settings::Settings& settings;
    platform::ProgramStarter& starter;
    // Readable once the program has been asked to end (an end signal while
    // the window is shown): the window then closes as its Close does. -1
    // when nothing is watched.
    int endRequestDescriptor = -1;
    // The exit routine (settings and placement written back, the window
    // closed), for a window whose system may end the process as soon as it
    // has told the window so (a Windows session's end): the window closes as
    // its Close does and then runs this before it answers. It runs once; the
    // start-up sequence does not run it again. Empty when nothing is watched.
    std::function<void()> finishNow{};
    // What Help opens where the current folder has no readme.txt: the
    // installed readme, or empty.
    std::string installedReadme{};
};

// The main window as the start-up sequence drives it.
class MainWindow {
public:
    virtual ~MainWindow() = default;
    // Shows the window and handles its events until it is closed.
    virtual void runEventLoop() = 0;
    // Writes the `Main` keys (nothing when the window is minimized).
    virtual void savePlacement() = 0;
    // Destroys the window and its controls.
    virtual void close() = 0;
};

// The window toolkit behind a small interface, so that the program itself
// links no toolkit and a scheduled run needs no display.
class WindowModule {
public:
    virtual ~WindowModule() = default;
    // Creates the main window hidden, restores its placement from `Main` and
    // gives it the program icon. The failure says why no window can be
    // opened (no display, for instance).
    virtual platform::Result<std::unique_ptr<MainWindow>, platform::Failure> openMainWindow(WindowContext& context) = 0;
    // The simple beep.
    virtual void beep() = 0;
    // A modal message box with one "OK" button and the stop icon; returns
    // when it is closed. False when it could not be shown.
    [[nodiscard]] virtual bool showStopMessage(std::string_view caption, std::string_view text) = 0;
};

// The window module together with what keeps its code loaded (the library
// it came from, or nothing where it is linked into the program), so the code
// is unloaded only after the module object is gone.
class LoadedWindowModule {
public:
    LoadedWindowModule(std::shared_ptr<void> code, std::unique_ptr<WindowModule> module);
    ~LoadedWindowModule();
    LoadedWindowModule(LoadedWindowModule&&) noexcept;
    LoadedWindowModule& operator=(LoadedWindowModule&&) noexcept;
    WindowModule& operator*() const { return *m_module; }
    WindowModule* operator->() const { return m_module.get(); }

private:
    std::shared_ptr<void> m_code;
    std::unique_ptr<WindowModule> m_module;
};

// Loads the window module. The failure says why it is missing or does not
// load (Qt not installed, for instance). Each view supplies it: the Qt view
// loads its library from beside the program (ui/qt/module_loader.cpp); the
// Windows view is linked into the program and always there.
platform::Result<LoadedWindowModule, platform::Failure> loadWindowModule();

} // namespace varnel::ui
