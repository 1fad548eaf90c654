#pragma once

#include <QFont>
#include <QObject>

#include <memory>

namespace varnel::ui::qt {

// `desktop` (the desktop's font, as the toolkit read it from the desktop's
// settings) drawn from the file that the system's whole font configuration
// gives for it, handed to the toolkit as an application font: for a start
// whose font configuration lists the window font's folder alone
// (FontConfigurationWarmup), where every family asked for is the window's
// font. `desktop` itself where the system has no file for it.
[[nodiscard]] QFont desktopFontFromSystem(const QFont& desktop);

// Tooltips and message boxes are the desktop's, not the window's: they are
// drawn in the desktop's font. Where the start's font configuration has the
// window font alone, the desktop's font is brought in the first time one of
// them is about to be shown (reading the system's configuration costs more
// than the rest of a window start, and most starts show neither).
// Installed on the application for as long as it lives.
class DesktopFontForOthers final : public QObject {
public:
    // `desktop`: the desktop's font; `windowFontAlone`: whether the
    // configuration lists the window font's folder alone.
    DesktopFontForOthers(const QFont& desktop, bool windowFontAlone);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void give(const QFont& font);

    QFont m_desktop;
};

// Gives every widget the window's font, before any widget exists: a line
// edit measures the application's font as it is created, and the desktop's
// font would cost a second font engine that nothing shows. Tooltips and
// message boxes keep the desktop's font, for as long as the result lives.
// `windowFontAlone` as for DesktopFontForOthers.
[[nodiscard]] std::unique_ptr<DesktopFontForOthers> useWindowFont(const QFont& window, bool windowFontAlone);

} // namespace varnel::ui::qt
