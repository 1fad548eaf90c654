#pragma once

#include "ui/qt/desktop_font.hpp"
#include "ui/window_module.hpp"

#include <QApplication>

#include <memory>
#include <string>
#include <vector>

namespace varnel::ui::qt {

// The window module in Qt: starts the toolkit on the first call that needs
// it, on X11 whenever an X server answers (so that the window can be
// placed), and says why when there is nothing to show a window on.
class QtWindowModule final : public WindowModule {
public:
    ~QtWindowModule() override;

    platform::Result<std::unique_ptr<MainWindow>, platform::Failure> openMainWindow(WindowContext& context) override;
    void beep() override;
    [[nodiscard]] bool showStopMessage(std::string_view caption, std::string_view text) override;

private:
    // The toolkit, started on the first call, ready to draw `texts`; the
    // failure says why it cannot start, on every call.
    platform::Result<QApplication*, platform::Failure> startToolkit(const std::vector<std::string>& texts = {});

    std::unique_ptr<QApplication> m_application;
    std::unique_ptr<DesktopFontForOthers> m_desktopFont; // gone before the application
    std::string m_failure;
    bool m_tried = false;
};

} // namespace varnel::ui::qt
