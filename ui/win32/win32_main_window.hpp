#pragma once

#include "ui/dialog_units.hpp"
#include "ui/placement.hpp"
#include "ui/window_design.hpp"
#include "ui/window_module.hpp"
#include "ui/window_view.hpp"

#include <windows.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace varnel::ui::win32 {

// The main window as a native dialog: built from the design table as an
// in-memory template, so the dialog manager places every control in dialog
// units of the real font, driven by an IsDialogMessage loop that turns the
// dialog's notifications and focus changes into the window's events; what
// it shows when, and how typing is judged, is WindowView's.
class Win32MainWindow final : public MainWindow, public WindowView, public PlacedWindow {
public:
    // Creates the window hidden, centred on the screen at its designed size;
    // `beep` is the simple beep (a seam for the tests). Check created().
    Win32MainWindow(WindowContext& context, std::function<void()> beep);
    ~Win32MainWindow() override;
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    // Whether the dialog exists; `failure` says why not.
    bool created() const { return m_dialog != nullptr; }
    const std::string& failure() const { return m_failure; }

    // Restores the placement from `Main` and gives the window its icon.
    void restorePlacementAndIcon();
    // The first half of the event loop: shows the window and raises
    // `Event::openWindow`. Tests drive the window from here on.
    void start();
    // How long the window's thread handles its messages: until an
    // `Event::closeWindow` has been handled (the event loop), or only those
    // that wait now.
    enum class Handling { untilClosed, whatWaits };
    // Handles the messages of the window's thread and the events they raise.
    // A request to end the thread closes the window as Close does, and stays
    // queued for the program's own end.
    void handleMessages(Handling handling);

    HWND control(int fieldNumber) const;
    HWND arrows(int fieldNumber) const;
    // The width a text without a given size gets: that of its text (or the
    // widest text of its picture) and one pixel more, as the last glyph can
    // be drawn a pixel beyond the measured extent (Wine does so for a colon)
    // and a control cuts what lies outside it.
    static constexpr int inkAllowance = 1;
    int textExtent(const std::string& text) const;
    // A painted panel's or the deleted box's rectangle in client pixels.
    std::optional<RECT> paintedRect(int fieldNumber) const;

    // MainWindow
    void runEventLoop() override;
    void savePlacement() override;
    void close() override;

    // WindowPlatform
    void focus(int tabStop) override;
    bool holdsFocus(int fieldNumber) const override;
    void showMessage(std::string_view caption, std::string_view text) override;

    // PlacedWindow
    WindowFrame frame() const override;
    void moveFrame(int x, int y) override;
    bool isMaximized() const override;
    void setMaximized(bool maximized) override;
    bool isMinimized() const override;

private:
    static INT_PTR CALLBACK dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    bool handleMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);
    void initialise(HWND dialog);
    void fitArrows(const ControlDesign& design);
    void addTooltips();
    void handleMessageOfLoop(MSG& message);
    void afterMessage();
    void onSessionEnd();
    void paint();
    HBRUSH colourStatic(HDC dc, HWND control);
    int fieldOf(HWND window) const;

    // WindowView
    void putText(const ControlDesign& design, const std::string& text) override;
    int measureText(const ControlDesign& design, const std::string& text) override;
    std::string typedText(int fieldNumber) const override;
    RECT normalRect() const;
    // Where a move that ended leaves the window.
    void onMoved();
    void settleMove();

    DialogUnits m_units{1, 1};
    HWND m_dialog = nullptr;
    HFONT m_font = nullptr;
    HBRUSH m_faceBrush = nullptr;
    HBRUSH m_whiteBrush = nullptr;
    HICON m_bigIcon = nullptr;
    HICON m_smallIcon = nullptr;
    std::string m_failure;
    bool m_puttingText = false;
    // The user is dragging the window: it settles when the drag ends.
    bool m_inSizeMove = false;
    bool m_settlePosted = false;
    // The outer corner where the window last stood settled (or where
    // placement put it): a move elsewhere, once shown, settles it.
    std::optional<POINT> m_settledAt;
};

// The main window's font as the dialog manager made it from the template.
HFONT dialogFont(HWND dialog);

// A control's designed rectangle in the dialog's client pixels.
RECT designRect(HWND dialog, const ControlDesign& design);

} // namespace varnel::ui::win32
