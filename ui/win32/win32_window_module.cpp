#include "ui/win32/win32_window_module.hpp"

#include "ui/win32/win32_main_window.hpp"

namespace varnel::ui {

namespace win32 {

namespace {

// The simple beep: MessageBeep with the value -1.
void simpleBeep() { MessageBeep(0xFFFFFFFF); }

} // namespace

bool windowStationVisible()
{
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    const HWINSTA station = GetProcessWindowStation();
    // A station whose flags cannot be read is taken as the desktop's own:
    // only one known to be invisible changes what the start does.
    if (station == nullptr || !GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed))
        return true;
    return (flags.dwFlags & WSF_VISIBLE) != 0;
}

platform::Result<std::unique_ptr<MainWindow>, platform::Failure> Win32WindowModule::openMainWindow(
    WindowContext& context)
{
    auto window = std::make_unique<Win32MainWindow>(context, simpleBeep);
    if (!window->created())
        return platform::Failure{window->failure()};
    window->restorePlacementAndIcon();
    return std::unique_ptr<MainWindow>(std::move(window));
}

void Win32WindowModule::beep() { simpleBeep(); }

bool Win32WindowModule::showStopMessage(std::string_view caption, std::string_view text)
{
    // Only an answer counts: 0 is a box that could not be made, and Wine
    // without a display gives -1 at once.
    return MessageBoxA(nullptr, std::string(text).c_str(), std::string(caption).c_str(), MB_OK | MB_ICONSTOP) == IDOK;
}

} // namespace win32

platform::Result<LoadedWindowModule, platform::Failure> loadWindowModule()
{
    // A task that runs whether the user is logged on or not gets a window
    // station that nobody sees: a message box there waits for ever.
    if (!win32::windowStationVisible())
        return platform::Failure{"nobody can see this window station (a task that runs whether the user is logged "
                                 "on or not)"};
    // Linked in: there is no library to load.
    return LoadedWindowModule(nullptr, std::make_unique<win32::Win32WindowModule>());
}

} // namespace varnel::ui
