#pragma once

#include "ui/window_module.hpp"

namespace varnel::ui::win32 {

// Whether the process's window station is one a user sees; false in the
// station of a task that runs whether the user is logged on or not.
[[nodiscard]] bool windowStationVisible();

// The window module on Windows: the native dialog, linked into the program
// (a dialog needs nothing beyond the system's own libraries).
class Win32WindowModule final : public WindowModule {
public:
    platform::Result<std::unique_ptr<MainWindow>, platform::Failure> openMainWindow(WindowContext& context) override;
    void beep() override;
    [[nodiscard]] bool showStopMessage(std::string_view caption, std::string_view text) override;
};

} // namespace varnel::ui::win32
