#pragma once

#include "ui/dialog_units.hpp"
#include "ui/placement.hpp"
#include "ui/qt/controls.hpp"
#include "ui/window_design.hpp"
#include "ui/window_module.hpp"
#include "ui/window_view.hpp"

#include <QFont>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class QEventLoop;
class QLineEdit;

namespace varnel::ui::qt {

// The main window's font: Arial 8 points, turned into pixels as Windows does
// for a dialog (rounded to whole pixels at the screen's logical resolution).
[[nodiscard]] QFont windowFont();

// The dialog units of a font, measured as Windows measures a dialog's.
[[nodiscard]] DialogUnits dialogUnitsOf(const QFont& font);

// The main window in Qt Widgets: builds every control of the design at its
// place, turns Qt's signals and focus changes into the window's events and
// draws the bound values; what it shows when, and how typing is judged,
// is WindowView's.
class QtMainWindow final : public QObject, public MainWindow, public WindowView, public PlacedWindow {
public:
    // Creates the window hidden, centred at its designed size. `beep` is the
    // simple beep (a seam for the tests).
    QtMainWindow(WindowContext& context, std::function<void()> beep);
    ~QtMainWindow() override;

    // Restores the placement from `Main` and gives the window its icon.
    void restorePlacementAndIcon();
    // The first half of the event loop: shows the window and raises
    // `Event::openWindow`. Tests drive the window from here on.
    void start();

    // MainWindow
    void runEventLoop() override;
    void savePlacement() override;
    void close() override;

    // WindowPlatform
    void focus(int tabStop) override;
    [[nodiscard]] bool holdsFocus(int fieldNumber) const override;
    void showMessage(std::string_view caption, std::string_view text) override;

    // PlacedWindow
    [[nodiscard]] WindowFrame frame() const override;
    void moveFrame(int x, int y) override;
    [[nodiscard]] bool isMaximized() const override;
    void setMaximized(bool maximized) override;
    [[nodiscard]] bool isMinimized() const override;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Where a painted text lives: the widget that paints it and that
    // widget's place in the window.
    struct TextOwner {
        PaintedTexts* texts;
        QPoint origin;
    };

    void build();
    QWidget* createControl(const ControlDesign& design);
    void addPaintedText(const ControlDesign& design);
    void place(QWidget* widget, const ControlDesign& design);
    void connectControl(const ControlDesign& design, QWidget* widget);
    [[nodiscard]] int fieldOf(QWidget* widget) const;
    void onFocusChanged(QWidget* old, QWidget* now);
    void onTabbed(bool forward);

    // WindowView
    void putText(const ControlDesign& design, const std::string& text) override;
    [[nodiscard]] int measureText(const ControlDesign& design, const std::string& text) override;
    [[nodiscard]] std::string typedText(int fieldNumber) const override;
    void eventRaised() override;
    [[nodiscard]] QSize frameSize() const;
    void fixSize();
    [[nodiscard]] QPoint normalPosition() const;
    void settleMove();
    void standOnDevicePixelOfPlace();

    QFont m_font;
    DialogUnits m_units;
    TextShapes m_shapes; // of the texts the window paints, each shaped once
    std::unique_ptr<WindowWidget> m_window;
    std::map<int, QWidget*> m_controls;
    std::map<int, TextOwner> m_textOwners;
    QPointer<QEventLoop> m_eventLoop;
    QPoint m_normalPosition;
    mutable std::optional<QMargins> m_frameMargins; // of the window manager's frame, asked once
    bool m_dispatchScheduled = false;
    // The window system says when a move began and ended on no platform:
    // a move has ended when the window has stood still for a moment.
    QTimer m_moveEnd;
    // Where placement last put the frame's corner: a move elsewhere, once
    // shown, settles it.
    std::optional<QPoint> m_settledAt;
};

} // namespace varnel::ui::qt
