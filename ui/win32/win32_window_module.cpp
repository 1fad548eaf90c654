#include "ui/win32/win32_window_module.hpp"

#include "ui/win32/win32_main_window.hpp"

namespace varnel::ui {

namespace win32 {

namespace {

// The simple beep: MessageBeep with the value -1.
void simpleBeep() { MessageBeep(0xFFFFFFFF); }

} // namespace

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
    return MessageBoxA(nullptr, std::string(text).c_str(), std::string(caption).c_str(), MB_OK | MB_ICONSTOP) != 0;
}

} // namespace win32

platform::Result<LoadedWindowModule, platform::Failure> loadWindowModule()
{
    // Linked in: there is no library to load and nothing to fail.
    return LoadedWindowModule(nullptr, std::make_unique<win32::Win32WindowModule>());
}

} // namespace varnel::ui
