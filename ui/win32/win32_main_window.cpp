#include "ui/win32/win32_main_window.hpp"

#include "ui/colours.hpp"
#include "ui/pictures.hpp"
#include "ui/win32/dialog_template.hpp"

#include <commctrl.h>

#include <algorithm>
#include <vector>

namespace varnel::ui::win32 {

namespace {

constexpr COLORREF pureRed = RGB(255, 0, 0); // the deleted box's border

// Red text that reads on `background` (the system's face colour may be a
// dark one).
COLORREF readableRedOn(COLORREF background)
{
    const Rgb red = readableRed({GetRValue(background), GetGValue(background), GetBValue(background)});
    return RGB(red.red, red.green, red.blue);
}
// The arrows' own position is never used: the bound value is stepped and
// clamped here, so every arrow press reports its step, also at the bounds.
constexpr int arrowsRange = 1000000;

const std::vector<DialogItem>& items()
{
    static const std::vector<DialogItem> all = mainWindowItems();
    return all;
}

// The spin boxes step by their arrows and the arrow keys only: a turn of
// the mouse wheel over them is no step.
LRESULT CALLBACK withoutWheel(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (message == WM_MOUSEWHEEL)
        return 0;
    return DefSubclassProc(window, message, wParam, lParam);
}

BOOL CALLBACK addWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM screens)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (GetMonitorInfoA(monitor, &info)) {
        const RECT& work = info.rcWork;
        reinterpret_cast<std::vector<ScreenArea>*>(screens)->push_back(
            {work.left, work.top, work.right - work.left, work.bottom - work.top});
    }
    return TRUE;
}

// Posted when a move has ended, to settle the window where it was left.
constexpr UINT settleMessage = WM_APP + 1;

POINT outerCorner(HWND window)
{
    RECT outer{};
    GetWindowRect(window, &outer);
    return {outer.left, outer.top};
}

std::string windowText(HWND window)
{
    std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
    text.resize(static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

} // namespace

HFONT dialogFont(HWND dialog) { return reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0)); }

Win32MainWindow::Win32MainWindow(WindowContext& context, std::function<void()> beep)
    : WindowView(context, std::move(beep))
{
    INITCOMMONCONTROLSEX classes{sizeof(classes), ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    const std::vector<std::uint16_t> words = dialogTemplate(items());
    SetLastError(0);
    // The template's words are DWORD-aligned in memory, as the vector's
    // storage is.
    const HWND dialog = CreateDialogIndirectParamA(GetModuleHandleA(nullptr),
        reinterpret_cast<LPCDLGTEMPLATEA>(words.data()), nullptr, dialogProcedure, reinterpret_cast<LPARAM>(this));
    if (!dialog) {
        const DWORD error = GetLastError();
        m_failure = "Windows could not create the dialog";
        if (error != 0)
            m_failure += " (error " + std::to_string(error) + ")";
    }
}

Win32MainWindow::~Win32MainWindow() { close(); }

INT_PTR CALLBACK Win32MainWindow::dialogProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_INITDIALOG) {
        auto* window = reinterpret_cast<Win32MainWindow*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        window->initialise(dialog);
        return FALSE; // the focus is the behaviour's to give
    }
    auto* window = reinterpret_cast<Win32MainWindow*>(GetWindowLongPtrA(dialog, DWLP_USER));
    INT_PTR result = FALSE;
    if (window && window->m_dialog == dialog && window->handleMessage(message, wParam, lParam, result))
        return result;
    return FALSE;
}

void Win32MainWindow::initialise(HWND dialog)
{
    m_dialog = dialog;
    RECT base{0, 0, 4, 8};
    MapDialogRect(dialog, &base);
    m_units = DialogUnits(base.right, base.bottom);
    m_font = dialogFont(dialog);
    m_faceBrush = GetSysColorBrush(COLOR_3DFACE);
    m_whiteBrush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    for (const ControlDesign& design : mainWindowDesign()) {
        if (design.kind == ControlKind::spinBox) {
            const HWND arrows = this->arrows(design.field);
            fitArrows(design);
            SendMessageA(arrows, UDM_SETBUDDY, reinterpret_cast<WPARAM>(control(design.field)), 0);
            SendMessageA(arrows, UDM_SETRANGE32, static_cast<WPARAM>(-arrowsRange), arrowsRange);
            SendMessageA(arrows, UDM_SETPOS32, 0, 0);
            SetWindowSubclass(arrows, withoutWheel, 0, 0);
            SetWindowSubclass(control(design.field), withoutWheel, 0, 0);
        }
        if (design.kind == ControlKind::entry && design.picture == Picture::text)
            SendMessageA(control(design.field), EM_LIMITTEXT, static_cast<WPARAM>(design.pictureWidth), 0);
    }
    showAll();
    SendMessageA(dialog, DM_SETDEFID, field::close, 0);
    addTooltips();
    centreWindow(*this);
}

void Win32MainWindow::fitArrows(const ControlDesign& design)
{
    // The box and its arrows together cover the designed rectangle to the
    // pixel, whatever the rounding of their two widths.
    RECT box{};
    GetWindowRect(control(design.field), &box);
    MapWindowPoints(nullptr, m_dialog, reinterpret_cast<POINT*>(&box), 2);
    const RECT designed = designRect(m_dialog, design);
    SetWindowPos(arrows(design.field), nullptr, box.right, designed.top, designed.right - box.right,
        designed.bottom - designed.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32MainWindow::addTooltips()
{
    // Owned by the dialog, which destroys it with itself.
    const HWND tooltips = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr,
        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, m_dialog,
        nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!tooltips)
        return;
    for (const ControlDesign& design : mainWindowDesign()) {
        if (design.tooltip.empty())
            continue;
        TTTOOLINFOA tool{};
        tool.cbSize = sizeof(tool);
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = m_dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(control(design.field));
        tool.lpszText = const_cast<char*>(design.tooltip.c_str()); // copied by the control
        SendMessageA(tooltips, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

bool Win32MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result)
{
    switch (message) {
    case WM_COMMAND: {
        const ControlDesign* design = findControl(LOWORD(wParam));
        if (design && design->kind == ControlKind::button && HIWORD(wParam) == BN_CLICKED)
            raise(Event::accepted, design->field);
        // Only the user's own keystrokes: text that the window puts in is
        // no typing.
        if (design && HIWORD(wParam) == EN_CHANGE && !m_puttingText)
            typedInto(design->field);
        // Escape (IDCANCEL) closes nothing.
        result = TRUE;
        return true;
    }
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != UDN_DELTAPOS)
            return false;
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        stepped(static_cast<int>(header->idFrom) - arrowsIdOffset, step->iDelta);
        SetWindowLongPtrA(m_dialog, DWLP_MSGRESULT, TRUE); // the arrows keep their own position
        result = TRUE;
        return true;
    }
    case WM_CLOSE:
        closeRequested();
        result = TRUE;
        return true;
    case WM_QUERYENDSESSION:
        // Nothing is lost when the session ends: its end writes back.
        SetWindowLongPtrA(m_dialog, DWLP_MSGRESULT, TRUE);
        result = TRUE;
        return true;
    case WM_ENDSESSION:
        if (wParam)
            onSessionEnd();
        result = TRUE;
        return true;
    case WM_ACTIVATEAPP:
        if (wParam && IsWindowVisible(m_dialog))
            raise(Event::gainFocus, field::window);
        return false;
    case WM_ENTERSIZEMOVE:
        m_inSizeMove = true;
        return false;
    case WM_EXITSIZEMOVE:
        m_inSizeMove = false;
        settleMove();
        return false;
    case WM_WINDOWPOSCHANGED:
        if (!(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOMOVE))
            onMoved();
        return false;
    case settleMessage:
        m_settlePosted = false;
        settleMove();
        result = TRUE;
        return true;
    case WM_PAINT:
        paint();
        result = TRUE;
        return true;
    case WM_CTLCOLORSTATIC:
        result = reinterpret_cast<INT_PTR>(colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam)));
        return true;
    default:
        return false;
    }
}

HBRUSH Win32MainWindow::colourStatic(HDC dc, HWND window)
{
    const ControlDesign* design = findControl(fieldOf(window));
    if (design && design->kind == ControlKind::spinBox) {
        // A read-only spin box still looks like a field one can step.
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        return GetSysColorBrush(COLOR_WINDOW);
    }
    const bool onWhite = design && design->whiteBackground;
    const COLORREF background = onWhite ? RGB(255, 255, 255) : GetSysColor(COLOR_3DFACE);
    SetTextColor(
        dc, design && design->colour == Colour::red ? readableRedOn(background) : GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, background);
    return onWhite ? m_whiteBrush : m_faceBrush;
}

void Win32MainWindow::paint()
{
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(m_dialog, &paint);
    for (const ControlDesign& design : mainWindowDesign()) {
        auto rect = paintedRect(design.field);
        if (!rect)
            continue;
        if (design.kind == ControlKind::panel) {
            // Lowered by one pixel, or raised by one pixel outside and one
            // inside as a button face is.
            DrawEdge(dc, &*rect, design.edge == Edge::sunken ? BDR_SUNKENOUTER : EDGE_RAISED, BF_RECT);
            continue;
        }
        const HPEN pen = CreatePen(PS_SOLID, 1, pureRed);
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        const HGDIOBJ oldBrush = SelectObject(dc, m_whiteBrush);
        const int corner = (rect->bottom - rect->top) / 2;
        RoundRect(dc, rect->left, rect->top, rect->right, rect->bottom, corner, corner);
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    }
    EndPaint(m_dialog, &paint);
}

RECT designRect(HWND dialog, const ControlDesign& design)
{
    // Place and size each in pixels, as the dialog manager maps a template.
    RECT place{design.x, design.y, design.width, design.height};
    MapDialogRect(dialog, &place);
    return {place.left, place.top, place.left + place.right, place.top + place.bottom};
}

std::optional<RECT> Win32MainWindow::paintedRect(int fieldNumber) const
{
    const ControlDesign* design = findControl(fieldNumber);
    if (!design || (design->kind != ControlKind::panel && design->kind != ControlKind::box))
        return std::nullopt;
    return designRect(m_dialog, *design);
}

HWND Win32MainWindow::control(int fieldNumber) const { return GetDlgItem(m_dialog, fieldNumber); }
HWND Win32MainWindow::arrows(int fieldNumber) const { return GetDlgItem(m_dialog, arrowsId(fieldNumber)); }

int Win32MainWindow::fieldOf(HWND window) const
{
    if (!m_dialog || !window || GetParent(window) != m_dialog)
        return 0;
    const int id = GetDlgCtrlID(window);
    return id > arrowsIdOffset ? id - arrowsIdOffset : id;
}

int Win32MainWindow::textExtent(const std::string& text) const
{
    const HDC dc = GetDC(m_dialog);
    const HGDIOBJ old = SelectObject(dc, m_font);
    SIZE size{};
    GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(m_dialog, dc);
    return size.cx;
}

int Win32MainWindow::measureText(const ControlDesign&, const std::string& text)
{
    return textExtent(text) + inkAllowance;
}

void Win32MainWindow::putText(const ControlDesign& design, const std::string& text)
{
    const HWND window = control(design.field);
    if (fitsItsText(design)) {
        // The parent repaints what a narrower text uncovers.
        SetWindowPos(window, nullptr, 0, 0, fittedWidth(design, text), m_units.charHeight(),
            SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    m_puttingText = true;
    SetWindowTextA(window, text.c_str());
    m_puttingText = false;
}

std::string Win32MainWindow::typedText(int fieldNumber) const { return windowText(control(fieldNumber)); }

void Win32MainWindow::onSessionEnd()
{
    // Windows may end the process as soon as this message is answered, so
    // the window closes as by Close and the exit routine runs before that.
    closeRequested();
    afterMessage(); // nothing while a message box of a handler is open
    if (m_context.finishNow)
        m_context.finishNow();
}

void Win32MainWindow::afterMessage()
{
    if (!m_dialog)
        return;
    focusMovedTo(fieldOf(GetFocus()));
    dispatchEvents();
}

void Win32MainWindow::handleMessageOfLoop(MSG& message)
{
    // The window has no mnemonics (its texts show "&" as it stands), so a
    // character goes straight to the control with the focus: the dialog
    // manager's search for one would take the blank after the "&" of "File
    // Path & Name" for a mnemonic and move the focus on, between the down
    // and the up of the Space that presses a button.
    const bool character = message.message == WM_CHAR || message.message == WM_SYSCHAR;
    if (!m_dialog || character || !IsDialogMessageA(m_dialog, &message)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    afterMessage();
}

void Win32MainWindow::handleMessages(Handling handling)
{
    MSG message;
    while (!closed()) {
        if (handling == Handling::whatWaits) {
            if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
                break;
        } else if (GetMessageA(&message, nullptr, 0, 0) < 0) {
            break;
        }
        if (message.message == WM_QUIT) {
            // Asked to end the process: the window closes as by Close.
            PostQuitMessage(static_cast<int>(message.wParam));
            closeRequested();
            afterMessage();
            return;
        }
        handleMessageOfLoop(message);
    }
    if (handling == Handling::whatWaits)
        afterMessage();
}

void Win32MainWindow::start()
{
    m_settledAt = outerCorner(m_dialog);
    ShowWindow(m_dialog, SW_SHOW);
    SetForegroundWindow(m_dialog);
    raise(Event::openWindow, field::window);
}

void Win32MainWindow::runEventLoop()
{
    start();
    afterMessage();
    handleMessages(Handling::untilClosed);
}

void Win32MainWindow::savePlacement() { saveWindowPlacement(m_context.settings, *this); }

void Win32MainWindow::restorePlacementAndIcon()
{
    restoreWindowPlacement(m_context.settings, *this);
    const HINSTANCE program = GetModuleHandleA(nullptr);
    m_bigIcon = static_cast<HICON>(LoadImageA(
        program, "FILE_ICO", IMAGE_ICON, GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    m_smallIcon = static_cast<HICON>(LoadImageA(program, "FILE_ICO", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
        GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    if (m_bigIcon)
        SendMessageA(m_dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_bigIcon));
    if (m_smallIcon)
        SendMessageA(m_dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_smallIcon));
}

void Win32MainWindow::close()
{
    if (m_dialog) {
        const HWND dialog = m_dialog;
        m_dialog = nullptr;
        DestroyWindow(dialog); // its tooltips with it, which it owns
    }
    for (HICON* icon : {&m_bigIcon, &m_smallIcon}) {
        if (*icon)
            DestroyIcon(*icon);
        *icon = nullptr;
    }
}

void Win32MainWindow::focus(int tabStop) { SetFocus(control(tabStop)); }

bool Win32MainWindow::holdsFocus(int fieldNumber) const { return fieldOf(GetFocus()) == fieldNumber; }

void Win32MainWindow::showMessage(std::string_view caption, std::string_view text)
{
    const HWND focused = GetFocus();
    MessageBoxA(m_dialog, std::string(text).c_str(), std::string(caption).c_str(), MB_OK);
    // The focus goes back where it was, also where the activation comes
    // back late.
    SetActiveWindow(m_dialog);
    if (focused && IsWindow(focused))
        SetFocus(focused);
}

RECT Win32MainWindow::normalRect() const
{
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    GetWindowPlacement(m_dialog, &placement);
    RECT rect = placement.rcNormalPosition;
    // The normal position is given in work-area coordinates: those of the
    // screen shifted by a taskbar at the top or left.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoA(MonitorFromRect(&rect, MONITOR_DEFAULTTOPRIMARY), &monitor))
        OffsetRect(&rect, monitor.rcWork.left - monitor.rcMonitor.left, monitor.rcWork.top - monitor.rcMonitor.top);
    return rect;
}

WindowFrame Win32MainWindow::frame() const
{
    RECT outer{};
    GetWindowRect(m_dialog, &outer);
    RECT client{};
    GetClientRect(m_dialog, &client);
    const RECT normal = normalRect();
    WindowFrame frame{m_units, {normal.left, normal.top, outer.right - outer.left, outer.bottom - outer.top},
        client.right, client.bottom, {}, {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}};
    EnumDisplayMonitors(nullptr, nullptr, addWorkArea, reinterpret_cast<LPARAM>(&frame.screens));
    return frame;
}

void Win32MainWindow::moveFrame(int x, int y)
{
    SetWindowPos(m_dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_settledAt = outerCorner(m_dialog);
}

void Win32MainWindow::onMoved()
{
    // A move by another program, or by a window manager that drags the
    // window itself (Wine under X11 then sends no end of a drag), ends with
    // the move: it settles once the messages in hand are through. A drag of
    // the user's own settles when it ends.
    if (m_inSizeMove || m_settlePosted || !IsWindowVisible(m_dialog))
        return;
    m_settlePosted = PostMessageA(m_dialog, settleMessage, 0, 0) != 0;
}

void Win32MainWindow::settleMove()
{
    if (!m_dialog || !IsWindowVisible(m_dialog))
        return;
    const POINT corner = outerCorner(m_dialog);
    // Where placement put it, on a screen's edge too, stays.
    if (m_settledAt && m_settledAt->x == corner.x && m_settledAt->y == corner.y)
        return;
    settleMovedWindow(*this);
    m_settledAt = outerCorner(m_dialog);
}

bool Win32MainWindow::isMaximized() const { return IsZoomed(m_dialog); }
bool Win32MainWindow::isMinimized() const { return IsIconic(m_dialog); }

void Win32MainWindow::setMaximized(bool maximized)
{
    if (maximized)
        ShowWindow(m_dialog, SW_SHOWMAXIMIZED);
    else if (IsZoomed(m_dialog))
        ShowWindow(m_dialog, SW_RESTORE);
}

} // namespace varnel::ui::win32
