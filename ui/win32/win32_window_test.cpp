// The real native dialog under Wine on a real X display, driven with the
// mouse and key messages a user's input produces, over real settings files.
#include "tests/support/fake_window_platform.hpp"
#include "tests/support/window_test_folder.hpp"
#include "ui/colours.hpp"
#include "ui/win32/win32_main_window.hpp"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

// Rectangles compare and print as the tests need them (found with RECT).
bool operator==(const RECT& a, const RECT& b)
{
    // The memberwise test covers all four edges, so two rectangles of the same size at different
    // places are not equal.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::ostream& operator<<(std::ostream& out, const RECT& r)
{
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

namespace varnel::ui::win32 {
namespace {

// What a message box showed before it answered itself with OK.
struct ShownMessage {
    std::string caption;
    std::string text;
    // Becomes true when a visible static child holds an icon image; stays false if the enumeration
    // finds none.
    bool icon = false;
};

std::string textOf(HWND window)
{
    // Zero-filled, so a window without text gives an empty string. The call cuts at 511 characters
    // and terminates the text, so a longer one would compare as its beginning.
    char text[512] = {};
    GetWindowTextA(window, text, sizeof(text));
    return text;
}

std::string classOf(HWND window)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}

// A window of this thread, as the user finds it: by its class and title, or
// by its class and owner.
struct WindowSearch {
    std::string className;
    std::string title;
    // When this is set, the owner decides together with the class and the title is ignored; null
    // means that the title decides.
    HWND owner = nullptr;
    // Stays null when no window of the thread matches.
    HWND found = nullptr;
};

BOOL CALLBACK matchWindow(HWND window, LPARAM search)
{
    // The LPARAM carries the address of the caller's WindowSearch, which outlives the enumeration
    // because EnumThreadWindows returns after the last callback.
    auto& wanted = *reinterpret_cast<WindowSearch*>(search);
    const bool match = classOf(window) == wanted.className
        && (wanted.owner ? GetWindow(window, GW_OWNER) == wanted.owner : textOf(window) == wanted.title);
    if (match)
        wanted.found = window;
    // FALSE ends the enumeration, so `found` keeps the first match and no later window overwrites
    // it.
    return !match;
}

// Takes the search by value, so the callback writes into this copy and a caller can pass a
// temporary. EnumThreadWindows visits hidden top-level windows too, which lets SetUp find the
// dialog before it is shown.
HWND findWindow(WindowSearch search)
{
    EnumThreadWindows(GetCurrentThreadId(), matchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The main window: the dialog titled as it is.
HWND mainDialog() { return findWindow({"#32770", std::string(windowTitle)}); }

// The dialog units of the main window, as the dialog manager maps them.
DialogUnits unitsOf(HWND dialog)
{
    // Four horizontal units are one average character width and eight vertical units one character
    // height, so mapping this rectangle leaves the two base sizes in `right` and `bottom`.
    RECT base{0, 0, 4, 8};
    MapDialogRect(dialog, &base);
    return DialogUnits(base.right, base.bottom);
}

// Every message box of this thread is answered as soon as it is shown.
class MessageAnswerer {
public:
    // The hook procedure is static and gets no pointer of its own, so the instance registers
    // itself before the hook can run. One instance at a time: a second would take over the
    // messages of the first.
    MessageAnswerer()
    {
        s_current = this;
        // Limited to this thread; with the procedure in this process the module handle may be
        // null.
        m_hook = SetWindowsHookExA(WH_CBT, hook, nullptr, GetCurrentThreadId());
    }
    ~MessageAnswerer()
    {
        // The hook goes before the pointer is cleared, so no call of it meets an instance that is
        // being destroyed.
        UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    std::vector<ShownMessage> shown;

private:
    static BOOL CALLBACK findIcon(HWND child, LPARAM found)
    {
        // The static type bits are compared as a whole, since they are a number and not separate
        // flags. The control must also be visible and hold an image: an empty or hidden icon
        // control does not count.
        const bool icon = (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && IsWindowVisible(child)
            && SendMessageA(child, STM_GETICON, 0, 0) != 0;
        *reinterpret_cast<bool*>(found) |= icon;
        // Goes on to the remaining children; the result is or-ed in, so a later child without an
        // icon cannot clear it.
        return TRUE;
    }
    // Runs as a window is about to be activated. For a message box it records caption, text and
    // icon, then queues the OK, so the MessageBox call returns without a user and the test can go
    // on in the same thread.
    static LRESULT CALLBACK hook(int code, WPARAM wParam, LPARAM lParam)
    {
        if (code == HCBT_ACTIVATE && s_current) {
            const auto box = reinterpret_cast<HWND>(wParam);
            char windowClass[16] = {};
            GetClassNameA(box, windowClass, sizeof(windowClass));
            // The main dialog has the class #32770 as well, so the class is not enough; the child
            // with the identifier 0xFFFF is the text of a message box.
            if (std::string(windowClass) == "#32770" && GetDlgItem(box, 0xFFFF)) {
                ShownMessage message{textOf(box), textOf(GetDlgItem(box, 0xFFFF))};
                EnumChildWindows(box, findIcon, reinterpret_cast<LPARAM>(&message.icon));
                s_current->shown.push_back(message);
                // Posted, not sent: the box is still being activated here, and its own modal loop
                // takes the command afterwards.
                PostMessageA(box, WM_COMMAND, IDOK, 0);
            }
        }
        // Passing the call on lets the activation take place; a nonzero answer would prevent it.
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    // The instance that the static hook writes to; while it is null the hook records nothing.
    static inline MessageAnswerer* s_current = nullptr;
    HHOOK m_hook;
};

// Opens a new window for each test and drives it from the test's own thread. Posted input has no
// effect until handleMessages runs, so the helpers that post end with settle(), and a test that
// posts by itself must settle before it checks.
class Win32WindowTest : public ::testing::Test, public test::WindowTestFolder {
protected:
    void SetUp() override
    {
        m_window = open();
        ASSERT_TRUE(m_window->created()) << m_window->failure();
        EXPECT_FALSE(IsWindowVisible(mainDialog())); // hidden until its loop starts
        // Shows the window and raises `Event::openWindow`; the settle() after it handles what
        // showing and focusing have queued, so each test begins with a quiet window.
        m_window->start();
        settle();
    }
    // Some tests have closed the window already, so close() must bear a second call.
    void TearDown() override { m_window->close(); }

    std::unique_ptr<Win32MainWindow> open()
    {
        // Counts beeps instead of sounding them. The lambda holds the fixture's address, so the
        // window must not outlive the fixture.
        auto window = std::make_unique<Win32MainWindow>(m_context, [this] { ++m_beeps; });
        // The same order as in openMainWindow: placement and icon need a dialog that exists, and
        // the caller still checks created().
        if (window->created())
            window->restorePlacementAndIcon();
        return window;
    }

    // Handles what waits in three rounds with short pauses, because handling one message can post
    // another and input sent through the system can arrive a little later. It needs m_window, so a
    // test that keeps its window in a local variable cannot use it or the helpers built on it.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            m_window->handleMessages(Win32MainWindow::Handling::whatWaits);
            Sleep(5);
        }
    }
    HWND control(int field) const { return m_window->control(field); }
    // Control identifiers are the field numbers, so the result compares directly with `field::`
    // values; it is 0 when no window of this thread has the focus.
    int focused() const { return GetDlgCtrlID(GetFocus()); }
    std::string shown(int field) const { return textOf(control(field)); }

    // `at` is in client pixels of `window`, not of the dialog. The messages go straight to that
    // window, so the real pointer neither moves nor matters.
    void clickAt(HWND window, POINT at)
    {
        const LPARAM where = MAKELPARAM(at.x, at.y);
        PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, where);
        PostMessageA(window, WM_LBUTTONUP, 0, where);
        settle();
    }
    void click(int field)
    {
        RECT client{};
        GetClientRect(control(field), &client);
        // For a spin box this is the middle of its text part; the arrows are a separate window,
        // which a test reaches through arrows() and clickAt().
        clickAt(control(field), {client.right / 2, client.bottom / 2});
    }
    void key(UINT virtualKey)
    {
        // The target is taken once, so down and up reach the same window even if the key moves the
        // focus in between; press() is for cases where that difference matters.
        const HWND target = GetFocus();
        PostMessageA(target, WM_KEYDOWN, virtualKey, 1);
        // The repeat count is 1, and the two top bits say that the key was down before and is now
        // being released, as in a genuine WM_KEYUP.
        PostMessageA(target, WM_KEYUP, virtualKey, 0xC0000001);
        settle();
    }
    // A key as the user presses it, through the system's input: down, the
    // character it makes, up, each where the focus is at that moment.
    void press(WORD virtualKey)
    {
        INPUT keys[2] = {};
        for (INPUT& input : keys) {
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = virtualKey;
            input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
        }
        // The first entry stays a key press, the second becomes the release of the same key.
        keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
        // One call inserts both events, so no other input falls between them. The system delivers
        // them to the foreground window, which means the dialog has to be active.
        SendInput(2, keys, sizeof(INPUT));
        settle();
    }
    // Replaces the text of a field but leaves the focus there, so the typed text is not yet judged
    // or stored; that happens when the test moves on to another control.
    void typeInto(int field, const std::string& text)
    {
        click(field);
        // Selects the whole text, so the first character replaces what stood there.
        SendMessageA(control(field), EM_SETSEL, 0, -1);
        for (const char c : text)
            PostMessageA(control(field), WM_CHAR, static_cast<unsigned char>(c), 1);
        settle();
    }
    // A child's rectangle in the dialog's client pixels.
    RECT placeOf(HWND child) const
    {
        // GetWindowRect gives screen pixels, while the design is laid out in client pixels; the
        // mapping below moves both corners by treating the rectangle as two points.
        RECT rect{};
        GetWindowRect(child, &rect);
        MapWindowPoints(nullptr, mainDialog(), reinterpret_cast<POINT*>(&rect), 2);
        return rect;
    }
    int textWidth(const std::string& text) const
    {
        const HDC dc = GetDC(mainDialog());
        // A fresh device context has the system font selected, so without this line the widths
        // would not be those of the dialog's text.
        SelectObject(dc, dialogFont(mainDialog()));
        SIZE size{};
        GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
        ReleaseDC(mainDialog(), dc);
        return size.cx;
    }

    // The order of these members matters: the starter exists before the context that is built with
    // it, and the window comes last, so it is destroyed first, while the context, the message hook
    // and the beep counter still stand.
    test::RecordingStarter m_starter;
    WindowContext m_context{values, settings, m_starter};
    MessageAnswerer m_answerer;
    int m_beeps = 0;
    std::unique_ptr<Win32MainWindow> m_window;
};

TEST_F(Win32WindowTest, EveryControlLiesWhereItsDesignPutsIt)
{
    for (const ControlDesign& design : mainWindowDesign()) {
        SCOPED_TRACE("field " + std::to_string(design.field));
        // Place and size each through MapDialogRect, as the dialog manager
        // maps its template.
        RECT place{design.x, design.y, design.width, design.height};
        MapDialogRect(mainDialog(), &place);
        // Width and height are rounded on their own and then added. With characters 7 pixels wide,
        // x 3 and width 3 each map to 5, so the right edge is 10; mapping the edge 6 directly
        // would give 11.
        RECT expected{place.left, place.top, place.left + place.right, place.top + place.bottom};
        // Panels and the box are painted by the dialog and have no window, so their place comes
        // from paintedRect() and control() must be null.
        if (design.kind == ControlKind::panel || design.kind == ControlKind::box) {
            EXPECT_EQ(m_window->paintedRect(design.field), std::optional<RECT>(expected));
            EXPECT_EQ(control(design.field), nullptr);
            continue;
        }
        const HWND child = control(design.field);
        ASSERT_NE(child, nullptr);
        RECT actual = placeOf(child);
        if (design.kind == ControlKind::spinBox) {
            // Text and arrows are two windows; they must touch without a gap, and together they
            // are compared with the one designed rectangle.
            const RECT arrows = placeOf(m_window->arrows(design.field));
            EXPECT_EQ(arrows.left, actual.right); // the pair fills the box
            UnionRect(&actual, &actual, &arrows);
        }
        // A designed width of 0 leaves the size to the text, so the mapped rectangle gives the
        // corner alone.
        if (design.width == 0) {
            // As wide as its text (right-aligned: its picture's widest) and
            // one line high.
            const std::string widest = textAlignment(design) == Alignment::right
                ? std::string(static_cast<std::size_t>(design.pictureWidth), '0')
                : boundText(values, design);
            // Measured here apart from the window's own textExtent(), plus the pixel kept for ink
            // beyond the extent.
            expected.right = expected.left + textWidth(widest) + Win32MainWindow::inkAllowance;
            expected.bottom = expected.top + unitsOf(mainDialog()).charHeight();
        }
        EXPECT_EQ(actual, expected);
        // Spin boxes accept the focus from a click but are left out of the Tab order.
        const bool tabStop = design.kind == ControlKind::button || design.kind == ControlKind::entry;
        EXPECT_EQ((GetWindowLongA(child, GWL_STYLE) & WS_TABSTOP) != 0, tabStop);
        if (design.kind == ControlKind::label || design.kind == ControlKind::button) {
            EXPECT_EQ(shown(design.field), design.text);
        }
    }
}

TEST_F(Win32WindowTest, FocusStartsOnOpenIniAndTabFollowsTheFieldNumbers)
{
    EXPECT_EQ(focused(), field::openIni);
    std::vector<int> order;
    // Nine presses make one full round: the last one comes back to Open INI, where the focus
    // began.
    for (int i = 0; i < 9; ++i) {
        key(VK_TAB);
        order.push_back(focused());
    }
    EXPECT_EQ(order,
        (std::vector<int>{field::help, field::save, field::clear, field::openLog, field::close, field::ok,
            field::sizeLimitEntry, field::pathEntry, field::openIni}));
    // Tabbing over Save with no definition selected performed Save.
    ASSERT_EQ(m_answerer.shown.size(), 1u);
    EXPECT_EQ(m_answerer.shown[0].caption, "Varnel Reminder");
}

TEST_F(Win32WindowTest, TabFromAClickedSpinBoxGoesToTheNextTabStop)
{
    // Each pair is a spin box and the tab stop that follows it. Since the spin box is no tab stop
    // itself, this shows that Tab continues from the clicked place and does not start again at the
    // first button.
    const std::pair<int, int> rows[] = {{field::selectedDefinitionSpin, field::save},
        {field::styleSpin, field::openLog}, {field::newValueSpin, field::ok}};
    for (const auto& [spin, next] : rows) {
        SCOPED_TRACE("field " + std::to_string(spin));
        click(spin);
        EXPECT_EQ(focused(), spin);
        key(VK_TAB);
        EXPECT_EQ(focused(), next);
    }
}

TEST_F(Win32WindowTest, SpinBoxesStepByTheirArrowsOnly)
{
    click(field::selectedDefinitionSpin);
    // One notch forward, sent to the text part and then to the arrows, because either window could
    // take the wheel as a step. Both messages wait until the key() below settles.
    PostMessageA(control(field::selectedDefinitionSpin), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    PostMessageA(m_window->arrows(field::selectedDefinitionSpin), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    // Page Up must not step the value either.
    key(VK_PRIOR);
    EXPECT_EQ(values.editor.selectedDefinition, 0);
    EXPECT_EQ(shown(field::selectedDefinitionSpin), "0");
}

TEST_F(Win32WindowTest, ComingBackFromAnotherProgramKeepsWhatIsBeingTyped)
{
    typeInto(field::pathEntry, "C:\\half typed");
    // TRUE means that the program is being activated; the refresh this causes must not put the
    // stored path over the unfinished text.
    SendMessageA(mainDialog(), WM_ACTIVATEAPP, TRUE, 0); // back from Notepad: the refresh step
    settle();
    EXPECT_EQ(shown(field::pathEntry), "C:\\half typed");
    key(VK_TAB); // left: now it is taken
    EXPECT_EQ(values.editor.path.str(), "C:\\half typed");
}

TEST_F(Win32WindowTest, TabOntoSaveSavesAndAClickWithoutLeavingDoesNot)
{
    values.editor.selectedDefinition = 3;
    // The value was changed behind the window's back, so its controls are brought up to date
    // before typing begins.
    m_window->display(field::window);
    typeInto(field::pathEntry, "C:\\logs\\app.log");
    typeInto(field::sizeLimitEntry, "5000");
    // The click also leaves the size limit entry, which takes over the typed 5000. Help is the tab
    // stop before Save, so a single Tab gets there.
    click(field::help); // Help, then Tab onto Save
    key(VK_TAB);
    EXPECT_EQ(focused(), field::save);
    // The path is written under the number of the selected definition, 3. The size limit reaches
    // the row on screen, as checked below, but not the file.
    EXPECT_EQ(ini(), "[Files]\r\nF3=C:\\logs\\app.log\r\n");
    EXPECT_EQ(shown(rowFields(3).name), "C:\\logs\\app.log");
    EXPECT_EQ(shown(rowFields(3).sizeLimit), "5,000");
    EXPECT_EQ(m_starter.started, (std::vector<std::string>{"notepad.exe .\\readme.txt"}));
    // With the file gone, another save would show at once as new content.
    std::filesystem::remove(dir / "VARNEL.INI");
    // Save runs when its button gains the focus. It has the focus already, so neither this click
    // nor the space bar causes another save.
    click(field::save);
    key(VK_SPACE); // pressing the focused Save does nothing either
    EXPECT_EQ(ini(), "");
    EXPECT_EQ(m_beeps, 0);
}

TEST_F(Win32WindowTest, SpaceOnAFocusedButtonPressesIt)
{
    struct Row {
        const char* name;
        int button;
        std::vector<std::string> started;
        bool closes;
    };
    // The rows share one window, so Close has to be the last.
    const Row rows[] = {
        {"Open INI", field::openIni, {"notepad.exe .\\VARNEL.INI"}, false},
        {"Help", field::help, {"notepad.exe .\\readme.txt"}, false},
        {"Save, which saved as it took the focus", field::save, {}, false},
        {"Open Log", field::openLog, {"notepad.exe .\\VARNEL.LOG"}, false},
        {"Close", field::close, {}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_window->focus(row.button);
        settle();
        // Focusing Save has just performed it and shown the reminder, as no definition is
        // selected. Clearing both records here leaves what the space bar alone causes.
        m_starter.started.clear();
        m_answerer.shown.clear();
        press(VK_SPACE);
        EXPECT_EQ(m_starter.started, row.started);
        EXPECT_EQ(m_window->closed(), row.closes);
        // Once the window is closed there is no focus left to compare.
        if (!row.closes) {
            EXPECT_EQ(focused(), row.button);
        }
        EXPECT_TRUE(m_answerer.shown.empty()); // Save did not run again
    }
}

TEST_F(Win32WindowTest, KeysTypedIntoAnEntryAreItsText)
{
    click(field::pathEntry);
    // Goes through the system's input, so the characters are made from the keys: without Shift, A
    // gives a small letter, and the space bar gives a space instead of pressing a button.
    for (const WORD virtualKey : {WORD('A'), WORD(VK_SPACE), WORD('B')})
        press(virtualKey);
    EXPECT_EQ(shown(field::pathEntry), "a b");
    EXPECT_EQ(focused(), field::pathEntry);
    // The path entry is the last tab stop, so Tab stores its text and wraps round to Open INI.
    press(VK_TAB);
    EXPECT_EQ(values.editor.path.str(), "a b");
    EXPECT_EQ(focused(), field::openIni);
}

TEST_F(Win32WindowTest, SaveWithoutDefinitionShowsTheReminder)
{
    // The click moves the focus to Save, which runs it with definition 0 selected.
    click(field::save);
    ASSERT_EQ(m_answerer.shown.size(), 1u);
    EXPECT_EQ(m_answerer.shown[0].caption, "Varnel Reminder");
    EXPECT_EQ(m_answerer.shown[0].text, "You cannot save File Definition #0.\nChoose a value between 1 and 15.");
    EXPECT_FALSE(m_answerer.shown[0].icon);
    EXPECT_EQ(m_beeps, 1);
    EXPECT_EQ(ini(), "");
    EXPECT_EQ(focused(), field::save); // the focus came back
}

TEST_F(Win32WindowTest, SteppingTheDefinitionSpinLoadsTheRow)
{
    // These rows are filled in memory alone; stepping the spin box must copy them into the
    // editor's fields.
    values.definition(1).sizeLimit = 500;
    values.definition(1).name.store("C:\\logs\\app.log");
    values.definition(2).style = 2;
    values.definition(2).name.store("C:\\logs\\ex20240101.log"); // as the pass left it
    typeInto(field::pathEntry, "kept");
    click(field::selectedDefinitionSpin);
    EXPECT_EQ(focused(), field::selectedDefinitionSpin); // not a Tab stop, but it takes the focus when clicked
    // The spin box stands at the lower end of its range. If this key loaded row 0, the text typed
    // above would be cleared.
    key(VK_DOWN); // at 0: nothing changes, nothing loads
    EXPECT_EQ(shown(field::pathEntry), "kept");
    key(VK_UP);
    EXPECT_EQ(shown(field::selectedDefinitionSpin), "1");
    EXPECT_EQ(shown(field::sizeLimitEntry), "500");
    EXPECT_EQ(shown(field::pathEntry), "C:\\logs\\app.log");
    // The upper arrow, clicked.
    const HWND arrows = m_window->arrows(field::selectedDefinitionSpin);
    RECT area{};
    GetClientRect(arrows, &area);
    // A quarter of the height is the middle of the upper arrow, since the two arrows share the
    // height equally.
    clickAt(arrows, {area.right / 2, area.bottom / 4});
    EXPECT_EQ(shown(field::selectedDefinitionSpin), "2");
    EXPECT_EQ(shown(field::sizeLimitEntry), "0");
    EXPECT_EQ(shown(field::pathEntry), "C:\\logs\\ex20240101.log");
    key(VK_DOWN);
    key(VK_DOWN);
    // Two steps down from 2 reach 0, which stands for no definition and empties the path and the
    // size limit.
    EXPECT_EQ(shown(field::pathEntry), "");
    EXPECT_EQ(values.editor.sizeLimit, 0);
    // More presses than the range has steps, so the value has to stop at its end.
    for (int i = 0; i < 20; ++i)
        key(VK_UP);
    EXPECT_EQ(values.editor.selectedDefinition, 15); // the range ends at 15
}

TEST_F(Win32WindowTest, StyleSpinDescribesEachStep)
{
    // The steps begin at style 0. Three go up to style 3, the fourth up stays there, and three
    // down lead back to 0, described as normal.
    const std::pair<UINT, const char*> steps[] = {
        {VK_UP, "AAAAMMDD-1"},
        {VK_UP, "AAAAMMDD-2"},
        {VK_UP, "AAAAMMDD-3"},
        {VK_UP, "AAAAMMDD-3"},
        {VK_DOWN, "AAAAMMDD-2"},
        {VK_DOWN, "AAAAMMDD-1"},
        {VK_DOWN, "normal"},
    };
    click(field::styleSpin);
    for (const auto& [virtualKey, text] : steps) {
        key(virtualKey);
        EXPECT_EQ(shown(field::styleDescription), text);
    }
    // A typed and accepted style changes the style, not the description.
    typeInto(field::styleSpin, "2");
    // Any other control would do: leaving the spin box is what makes the window accept the typed
    // 2.
    click(field::openIni);
    EXPECT_EQ(values.editor.style, 2);
    EXPECT_EQ(shown(field::styleDescription), "normal");
}

TEST_F(Win32WindowTest, TypedTextThatDoesNotFitIsRejectedBeforeSave)
{
    struct Row {
        const char* name;
        int field;
        const char* typed;
        const char* shownAgain;
        int focusAfter;
    };
    // A rejected style puts 1 back and the focus moves on to the tab stop after the spin box; a
    // rejected size limit shows 1,234 again and keeps the focus in its entry.
    const Row rows[] = {
        {"style out of range", field::styleSpin, "7", "1", field::openLog},
        {"size limit not a number", field::sizeLimitEntry, "12x", "1,234", field::sizeLimitEntry},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_beeps = 0;
        // Definition 1 is one that Save accepts. With 0, Save would beep and show its reminder,
        // and the single beep expected below would not tell rejection from refusal.
        values.editor.selectedDefinition = 1;
        values.editor.style = 1;
        values.editor.sizeLimit = 1234;
        m_window->display(field::window);
        typeInto(row.field, row.typed);
        // Takes the focus from the field, so the typed text is judged before Save gets its turn.
        click(field::save);
        EXPECT_EQ(m_beeps, 1);
        EXPECT_EQ(shown(row.field), row.shownAgain);
        EXPECT_EQ(values.editor.style, 1);
        EXPECT_EQ(values.editor.sizeLimit, 1234);
        EXPECT_EQ(focused(), row.focusAfter);
        EXPECT_EQ(ini(), ""); // Save did not run
    }
}

TEST_F(Win32WindowTest, OkStoresTheNumberInUse)
{
    values.numberInUse.store("2.7");
    m_window->display(field::window);
    // The stored text has three characters and the field shows the first two of them.
    EXPECT_EQ(shown(field::numberInUse), "2.");
    click(field::newValueSpin);
    // Twelve steps from 0; the number has two digits and so fills the field.
    for (int i = 0; i < 12; ++i)
        key(VK_UP);
    PostMessageA(control(field::newValueSpin), WM_CHAR, '9', 1); // read-only: typing changes nothing
    settle();
    EXPECT_EQ(shown(field::newValueSpin), "12");
    click(field::ok);
    EXPECT_EQ(shown(field::numberInUse), "12");
    EXPECT_EQ(values.numberInUse.str(), "12");
    // OK changes the value in memory and on the screen but writes nothing to the settings file.
    EXPECT_EQ(ini(), "");
}

TEST_F(Win32WindowTest, NotepadButtonsNameTheFilesOfTheCurrentDirectory)
{
    // Set to another place on purpose: Open Log must name the log of the current directory and not
    // this path.
    values.runLogPath.store("C:\\elsewhere.log");
    click(field::openIni);
    click(field::help);
    click(field::openLog);
    EXPECT_EQ(m_starter.started,
        (std::vector<std::string>{
            "notepad.exe .\\VARNEL.INI", "notepad.exe .\\readme.txt", "notepad.exe .\\VARNEL.LOG"}));
}

TEST_F(Win32WindowTest, ClosingWhileTypingAPathSavesNothing)
{
    values.editor.selectedDefinition = 1;
    typeInto(field::pathEntry, "C:\\typed");
    PostMessageA(mainDialog(), WM_SYSCOMMAND, SC_CLOSE, 0); // as Alt+F4 or the title bar
    settle();
    EXPECT_TRUE(m_window->closed());
    // Closing takes the typed path over into the editor, as leaving the entry does, but does not
    // store it in the selected definition or the file.
    EXPECT_EQ(values.editor.path.str(), "C:\\typed");
    EXPECT_EQ(ini(), "");
    EXPECT_TRUE(values.definition(1).name.isBlank());
}

TEST_F(Win32WindowTest, CloseButtonEndsTheLoopAndEscapeDoesNot)
{
    key(VK_ESCAPE);
    EXPECT_FALSE(m_window->closed());
    // Posted without click(), whose settle() would handle the close before the event loop runs.
    // Here the loop itself has to find the messages and end.
    PostMessageA(control(field::close), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
    PostMessageA(control(field::close), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
    m_window->runEventLoop(); // returns once the close is handled
    EXPECT_TRUE(m_window->closed());
}

TEST_F(Win32WindowTest, EnterInAnEntryPressesClose)
{
    click(field::pathEntry);
    // The low word of the answer is the identifier of the default button, the one that Enter
    // presses while an entry has the focus.
    EXPECT_EQ(LOWORD(SendMessageA(mainDialog(), DM_GETDEFID, 0, 0)), field::close);
    key(VK_RETURN);
    EXPECT_TRUE(m_window->closed());
}

TEST_F(Win32WindowTest, RefreshShowsEveryChangedValue)
{
    values.definition(1).name.store("C:\\a\\much\\longer\\name.log");
    values.definition(1).statusLetter = 'D';
    values.definition(2).currentSize = 1234567;
    values.deletedCount = 12;
    values.editor.styleDescription.store("AAAAMMDD-3");
    // Until this call the controls still show the old values, because the changes above were made
    // directly in the data.
    m_window->refreshDisplayStrings();
    EXPECT_EQ(shown(rowFields(1).name), "C:\\a\\much\\longer\\name.log");
    EXPECT_EQ(shown(rowFields(1).status), "D");
    EXPECT_EQ(shown(rowFields(2).currentSize), "1,234,567");
    EXPECT_EQ(shown(field::deletedCount), "12");
    EXPECT_EQ(shown(field::styleDescription), "AAAAMMDD-3");
    // A left-aligned string follows its text; a right-aligned one keeps
    // its picture's width.
    EXPECT_EQ(
        placeOf(control(rowFields(1).status)).right - placeOf(control(rowFields(1).status)).left, textWidth("D") + 1);
    // 1,234,567 is narrower than the picture of this field; the width must stay that of the
    // picture, so the digits keep their right edge.
    const RECT current = placeOf(control(rowFields(2).currentSize));
    EXPECT_EQ(current.right - current.left, textWidth("0000000000000") + 1);
    EXPECT_EQ(GetWindowLongA(control(rowFields(2).currentSize), GWL_STYLE) & SS_TYPEMASK, SS_RIGHT);
}

TEST_F(Win32WindowTest, AttributesColoursAndTooltips)
{
    const HWND dialog = mainDialog();
    EXPECT_EQ(textOf(dialog), "Varnel  v.1.2");
    const HDC dc = GetDC(dialog);
    SelectObject(dc, dialogFont(dialog));
    char face[LF_FACESIZE] = {};
    GetTextFaceA(dc, sizeof(face), face);
    ReleaseDC(dialog, dc);
    // Wine stands Liberation Sans in for Arial, as fonts-liberation offers it.
    EXPECT_TRUE(std::string(face) == "Arial" || std::string(face) == "Liberation Sans") << face;
    RECT client{};
    GetClientRect(dialog, &client);
    const DialogUnits units = unitsOf(mainDialog());
    // The designed size, 415 by 224 units, is that of the client area; title bar and borders come
    // on top.
    EXPECT_EQ(client.right, units.toPixelsX(415));
    EXPECT_EQ(client.bottom, units.toPixelsY(224));
    const LONG style = GetWindowLongA(dialog, GWL_STYLE);
    // No sizing border and no maximize box: a user can move or minimize the window but not resize
    // it.
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_SYSMENU);
    // The icons are set by restorePlacementAndIcon(), which open() has called.
    EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageA(dialog, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_EQ(GetWindowLongA(control(field::close), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);

    // The colours each text is drawn in, as the dialog hands them out.
    struct Row {
        int field;
        COLORREF text;
        COLORREF background;
    };
    // Pure red on a light face, a red that reads at ease on a dark one.
    const auto redOn = [](COLORREF background) {
        const Rgb red = readableRed({GetRValue(background), GetGValue(background), GetBValue(background)});
        // Pure red is taken as it is; a red that was changed for its background must reach the
        // readable contrast, or the change would have been pointless.
        if (!(red == pureRed)) {
            EXPECT_GE(contrastRatio(red, {GetRValue(background), GetGValue(background), GetBValue(background)}),
                readableContrast);
        }
        return RGB(red.red, red.green, red.blue);
    };
    const COLORREF white = RGB(255, 255, 255);
    const Row rows[] = {
        {rowFields(1).rowNumber, redOn(GetSysColor(COLOR_3DFACE)), GetSysColor(COLOR_3DFACE)},
        {field::styleDescription, redOn(GetSysColor(COLOR_3DFACE)), GetSysColor(COLOR_3DFACE)},
        {field::deletedLabel, redOn(white), white},
        {field::deletedCount, redOn(white), white},
        {field::firstHeading, GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_3DFACE)},
    };
    // The dialog's answer to WM_CTLCOLORSTATIC sets the colours on the device context it is
    // handed, so a memory context is enough to read them back without drawing anything.
    const HDC memory = CreateCompatibleDC(nullptr);
    for (const Row& row : rows) {
        SCOPED_TRACE("field " + std::to_string(row.field));
        const auto brush = reinterpret_cast<HBRUSH>(SendMessageA(
            dialog, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(memory), reinterpret_cast<LPARAM>(control(row.field))));
        EXPECT_NE(brush, nullptr);
        EXPECT_EQ(GetTextColor(memory), row.text);
        EXPECT_EQ(GetBkColor(memory), row.background);
    }
    DeleteDC(memory);

    for (const ControlDesign& design : mainWindowDesign()) {
        if (design.kind != ControlKind::button)
            continue;
        SCOPED_TRACE("field " + std::to_string(design.field));
        char text[128] = {};
        TTTOOLINFOA tool{};
        // The tooltip control reads the structure by its size, and finds the tool by the pair of
        // dialog and button handle.
        tool.cbSize = sizeof(tool);
        tool.hwnd = dialog;
        tool.uId = reinterpret_cast<UINT_PTR>(control(design.field));
        tool.lpszText = text;
        // The tooltip window has no title to search for, so it is found by its class and by the
        // dialog that owns it.
        SendMessageA(
            findWindow({TOOLTIPS_CLASSA, "", dialog}), TTM_GETTEXTA, sizeof(text), reinterpret_cast<LPARAM>(&tool));
        EXPECT_EQ(std::string(text), design.tooltip);
    }
}

// Placement: each start opens a window afresh over the same settings file,
// as the program does.
class Win32PlacementTest : public Win32WindowTest {
protected:
    // Both steps are emptied because a test here writes its settings file first and then opens
    // windows into a local variable. m_window stays null, so settle(), click(), key() and the
    // other helpers that use it must not be called in these tests.
    void SetUp() override { }
    void TearDown() override { }
    // Replaces the whole file, so nothing saved by an earlier window of the same test remains.
    void writeMain(const std::string& main) { test::writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n" + main); }
    std::string mainSection() const
    {
        const std::string text = ini();
        // Returns everything from the heading to the end of the file, which is the section alone
        // as long as [Main] stands last; empty when there is none.
        const auto at = text.find("[Main]");
        return at == std::string::npos ? "" : text.substr(at);
    }
    // The outer rectangle of the window open now.
    static RECT outer()
    {
        RECT rect{};
        GetWindowRect(mainDialog(), &rect);
        return rect;
    }
    static void expectCentred()
    {
        // On the place of whole units nearest the centre, which it reopens at.
        const RECT rect = outer();
        const DialogUnits units = unitsOf(mainDialog());
        // A unit is a quarter of the character width, so the nearest whole unit lies at most an
        // eighth of it away; the extra pixel allows for rounding. With a width of 8, a unit is 2
        // pixels and the tolerance 1 + 1. Vertically a unit is an eighth of the height, hence the
        // sixteenth.
        EXPECT_NEAR(rect.left, (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2,
            units.averageCharWidth() / 8.0 + 1);
        EXPECT_NEAR(
            rect.top, (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 2, units.charHeight() / 16.0 + 1);
        // Converting to units and back must give the same pixel, or a window saved here would move
        // a little at each start.
        EXPECT_EQ(rect.left, units.toPixelsX(units.positionToUnitsX(rect.left)));
        EXPECT_EQ(rect.top, units.toPixelsY(units.positionToUnitsY(rect.top)));
    }
    // The placement is read from the window, so it is saved before the close. Resetting the
    // pointer destroys the object, so that mainDialog() finds the next window and not this one.
    void closeAndSave(std::unique_ptr<Win32MainWindow>& window)
    {
        window->savePlacement();
        window->close();
        window.reset();
    }
};

TEST_F(Win32PlacementTest, FirstStartCentredThenReopensWhereItWasLeft)
{
    writeMain("");
    auto window = open();
    ASSERT_TRUE(window->created());
    expectCentred();
    EXPECT_FALSE(window->isMaximized());
    const DialogUnits units = unitsOf(mainDialog());
    // SWP_NOSIZE makes the two zeros for the size meaningless. The target lies on whole units, so
    // it can be saved as exactly 60 and 50.
    SetWindowPos(mainDialog(), nullptr, units.toPixelsX(60), units.toPixelsY(50), 0, 0,
        SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE); // as a user drags it
    closeAndSave(window);
    // Width and Height are calculated and not written as 415 and 224, because the way to pixels
    // and back can round.
    EXPECT_EQ(mainSection(),
        "[Main]\r\nMaximize=No\r\nXPosit=60\r\nYPosit=50\r\nWidth="
            + std::to_string(units.sizeToUnitsX(units.toPixelsX(415)))
            + "\r\nHeight=" + std::to_string(units.sizeToUnitsY(units.toPixelsY(224))) + "\r\n");

    // The next start: there again, at its own size whatever Width says.
    writeMain("[Main]\r\nMaximize=No\r\nXPosit=60\r\nYPosit=50\r\nWidth=1\r\nHeight=1\r\n");
    window = open();
    const RECT rect = outer();
    EXPECT_EQ(rect.left, units.toPixelsX(60));
    EXPECT_EQ(rect.top, units.toPixelsY(50));
    RECT client{};
    GetClientRect(mainDialog(), &client);
    EXPECT_EQ(client.right, units.toPixelsX(415));
    closeAndSave(window);
    // A search from the end limited to position 0 tests the beginning of the text; the Width and
    // Height that follow are not compared.
    EXPECT_EQ(mainSection().rfind("[Main]\r\nMaximize=No\r\nXPosit=60\r\nYPosit=50\r\n", 0), 0u) << ini();
}

TEST_F(Win32PlacementTest, WhatIsRestoredFromMain)
{
    // The last value means that the position is not checked, which the maximized row needs.
    enum class Place { centred, saved, partlyOff, onTheScreen, any };
    struct Row {
        const char* name;
        const char* main;
        Place place;
        bool maximized;
    };
    // An XPosit of 0 or one that is no number counts as no saved placement, so even Maximize=Yes
    // is ignored. A YPosit of 0 has no such effect. Maximize is compared exactly: a small yes
    // leaves the window at its normal size but in its saved place.
    const Row rows[] = {
        {"XPosit 0", "Maximize=Yes\r\nXPosit=0\r\nYPosit=50\r\n", Place::centred, false},
        {"XPosit text", "Maximize=Yes\r\nXPosit=abc\r\nYPosit=50\r\n", Place::centred, false},
        {"YPosit 0", "Maximize=Yes\r\nXPosit=50\r\nYPosit=0\r\n", Place::any, true},
        {"yes in small letters", "Maximize=yes\r\nXPosit=50\r\nYPosit=40\r\n", Place::saved, false},
        // Partly off the screen: placed there, as saved.
        {"partly off the top-left corner", "Maximize=No\r\nXPosit=-20\r\nYPosit=-10\r\n", Place::partlyOff, false},
        // Saved on a display that is not there: brought onto the screen.
        {"wholly left of the screen", "Maximize=No\r\nXPosit=-2000\r\nYPosit=40\r\n", Place::onTheScreen, false},
        {"far to the right", "Maximize=No\r\nXPosit=30000\r\nYPosit=40\r\n", Place::onTheScreen, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeMain(std::string("[Main]\r\n") + row.main);
        // Lives for one pass of the loop, so mainDialog() meets a single main window each time.
        auto window = open();
        ASSERT_TRUE(window->created());
        EXPECT_EQ(window->isMaximized(), row.maximized);
        EXPECT_EQ(IsWindowVisible(mainDialog()) != 0, row.maximized); // only maximizing shows it early
        const RECT rect = outer();
        const DialogUnits units = unitsOf(mainDialog());
        switch (row.place) {
        case Place::centred:
            expectCentred();
            break;
        case Place::saved:
            EXPECT_EQ(rect.left, units.toPixelsX(50));
            EXPECT_EQ(rect.top, units.toPixelsY(40));
            break;
        case Place::partlyOff:
            EXPECT_EQ(rect.left, units.toPixelsX(-20));
            EXPECT_EQ(rect.top, units.toPixelsY(-10));
            break;
        case Place::onTheScreen:
            EXPECT_GE(rect.left, 0);
            EXPECT_GE(rect.top, 0);
            EXPECT_LE(rect.right, GetSystemMetrics(SM_CXSCREEN));
            EXPECT_LE(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
            EXPECT_TRUE(rect.left == 0 || rect.right == GetSystemMetrics(SM_CXSCREEN)); // moved the shortest way
            break;
        case Place::any:
            break;
        }
        window->close();
    }
}

TEST_F(Win32PlacementTest, MaximizedAtCloseSavesYesAndTheRestoredPlace)
{
    writeMain("[Main]\r\nMaximize=Yes\r\nXPosit=50\r\nYPosit=40\r\n");
    auto window = open();
    ASSERT_TRUE(window->created());
    EXPECT_TRUE(window->isMaximized());
    closeAndSave(window);
    // The place saved is the one the window returns to when it is restored, 50 and 40, and not the
    // corner it has while maximized.
    EXPECT_EQ(mainSection().rfind("[Main]\r\nMaximize=Yes\r\nXPosit=50\r\nYPosit=40\r\n", 0), 0u) << ini();
}

TEST_F(Win32PlacementTest, MinimizedAtCloseLeavesMainUnchanged)
{
    // A complete section, so the comparison at the end shows that not one entry was rewritten.
    const std::string main = "[Main]\r\nMaximize=No\r\nXPosit=50\r\nYPosit=40\r\nWidth=415\r\nHeight=224\r\n";
    writeMain(main);
    auto window = open();
    ASSERT_TRUE(window->created());
    // The window is shown first, as a user can minimize it only then.
    window->start();
    ShowWindow(mainDialog(), SW_MINIMIZE);
    EXPECT_TRUE(window->isMinimized());
    closeAndSave(window);
    EXPECT_EQ(mainSection(), main);
}

} // namespace
} // namespace varnel::ui::win32
