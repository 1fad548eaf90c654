#include "ui/win32/win32_window_module.hpp"

#include "ui/win32/win32_main_window.hpp"

namespace varnel::ui {

namespace win32 {

namespace {

// The simple beep: MessageBeep with the value -1.
void simpleBeep() { MessageBeep(0xFFFFFFFF); }

} // namespace

std::unique_ptr<MainWindow> Win32WindowModule::openMainWindow(WindowContext& context, std::string& reason)
{
    auto window = std::make_unique<Win32MainWindow>(context, simpleBeep);
    if (!window->created()) {
        reason = window->failure();
        return nullptr;
    }
    window->restorePlacementAndIcon();
    return window;
}

void Win32WindowModule::beep() { simpleBeep(); }

bool Win32WindowModule::showStopMessage(std::string_view caption, std::string_view text)
{
    return MessageBoxA(nullptr, std::string(text).c_str(), std::string(caption).c_str(), MB_OK | MB_ICONSTOP) != 0;
}

} // namespace win32

std::optional<LoadedWindowModule> loadWindowModule(std::string&)
{
    // Linked in: there is no library to load and nothing to fail.
    return LoadedWindowModule(nullptr, std::make_unique<win32::Win32WindowModule>());
}

} // namespace varnel::ui
