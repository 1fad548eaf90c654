// The real program under a real X server (Xvfb with openbox, started here):
// where the window opens, what placement it saves, and a screenshot of it.
#include "tests/support/program_run.hpp"
#include "tests/support/reopen_loop.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/x11_session.hpp"

#include <gtest/gtest.h>

#include <QImage>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>

namespace varnel::ui {
namespace {

using test::BackgroundProcess;
using test::ScreenRect;
using test::X11Session;

constexpr const char* title = "Varnel  v.1.2";

class X11WindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { openSession({0, 0, 1280, 1024}); }
    // The X server's screen is `screen`, the size it was made with.
    static void openSession(const ScreenRect& screen)
    {
        s_screen = screen;
        s_session = new X11Session(X11Session::WindowManager::openbox, screen.width, screen.height);
    }
    static void TearDownTestSuite()
    {
        delete s_session;
        s_session = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(s_session->ready()) << "Xvfb or openbox did not start"; }

    std::unique_ptr<BackgroundProcess> start(bool closedStandardDescriptors = false)
    {
        const char* source = std::getenv("VARNEL_SOURCE_DIR");
        test::ProcessOptions options;
        options.extraEnv = {"DISPLAY=" + s_session->display(), "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=",
            "QT_SCALE_FACTOR=", "QT_SCREEN_SCALE_FACTORS=", "QT_ENABLE_HIGHDPI_SCALING=",
            std::string("LSAN_OPTIONS=suppressions=") + (source ? source : ".")
                + "/ui/qt/lsan.supp:print_suppressions=0"};
        options.extraEnv.insert(options.extraEnv.end(), m_extraEnv.begin(), m_extraEnv.end());
        options.closedStandardDescriptors = closedStandardDescriptors;
        return std::make_unique<BackgroundProcess>(
            std::vector<std::string>{test::varnelProgram().string()}, m_dir.path(), options);
    }

    xcb_window_t waitForWindow()
    {
        const xcb_window_t window = s_session->waitForWindow(title, 60);
        // Managed and drawn: the window manager has set its state.
        s_session->waitFor([&] { return s_session->wmState(window) == 1; }, 10);
        return window;
    }

    void closeAndWait(BackgroundProcess& program, xcb_window_t window)
    {
        s_session->requestClose(window);
        EXPECT_EQ(program.waitForExit(60), std::optional<int>(0));
    }

    void writeIni(const std::string& main) { test::writeFile(m_dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n" + main); }
    std::string ini() const { return test::readFile(m_dir / "VARNEL.INI"); }
    std::string mainSection() const
    {
        const std::string text = ini();
        const auto at = text.find("[Main]");
        if (at == std::string::npos)
            return "";
        const auto next = text.find("\r\n[", at);
        return text.substr(at, next == std::string::npos ? std::string::npos : next + 2 - at);
    }
    int key(const std::string& name) const
    {
        std::smatch match;
        const std::string text = mainSection();
        if (!std::regex_search(text, match, std::regex(name + "=(-?[0-9]+)")))
            return -99999;
        return std::stoi(match[1]);
    }

    // The average character width, found from the designed client width.
    static int baseWidth(const ScreenRect& client)
    {
        for (int w = 1; w < 40; ++w)
            if ((415 * w + 2) / 4 == client.width)
                return w;
        return 0;
    }
    static int baseHeight(const ScreenRect& client)
    {
        for (int h = 1; h < 60; ++h)
            if ((224 * h + 4) / 8 == client.height)
                return h;
        return 0;
    }

    static X11Session* s_session;
    static ScreenRect s_screen;
    test::TempDir m_dir;
    std::vector<std::string> m_extraEnv; // for each start
};

X11Session* X11WindowTest::s_session = nullptr;
ScreenRect X11WindowTest::s_screen;

void expectCentred(const ScreenRect& outer, const ScreenRect& screen)
{
    // The whole frame, title bar included, to the pixel.
    EXPECT_NEAR(outer.x, (screen.width - outer.width) / 2, 1);
    EXPECT_NEAR(outer.y, (screen.height - outer.height) / 2, 1);
}

// a / b rounded to the nearest, halves away from zero, as the window rounds.
int rounded(int a, int b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

// A position in pixels to units, rounded to the nearest (the saved form).
int toUnits(int pixels, int perFourUnits) { return rounded(pixels * 4, perFourUnits); }

TEST_F(X11WindowTest, FirstStartCentredThenReopensWhereItWasLeft)
{
    writeIni("");
    auto program = start();
    xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    const ScreenRect client = s_session->clientRect(window);
    expectCentred(s_session->outerRect(window), s_screen);
    const int w = baseWidth(client), h = baseHeight(client);
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    closeAndWait(*program, window);
    EXPECT_EQ(mainSection().rfind("[Main]\r\nMaximize=No\r\nXPosit=", 0), 0u) << ini();
    EXPECT_EQ(key("Width"), (client.width * 4 + w - 1) / w);
    EXPECT_EQ(key("Height"), (client.height * 8 + h - 1) / h);

    // Left elsewhere: the saved place is where it reopens.
    writeIni("[Main]\r\nMaximize=No\r\nXPosit=60\r\nYPosit=50\r\nWidth=1\r\nHeight=1\r\n");
    program = start();
    window = waitForWindow();
    const ScreenRect outer = s_session->outerRect(window);
    EXPECT_EQ(outer.x, (60 * w + 2) / 4);
    EXPECT_EQ(outer.y, (50 * h + 4) / 8);
    EXPECT_EQ(s_session->clientRect(window).width, client.width); // not resizable: Width ignored
    closeAndWait(*program, window);
    EXPECT_EQ(key("XPosit"), 60);
    EXPECT_EQ(key("YPosit"), 50);
}

// Where each saved place opens the window, and what the next close saves:
// a place that any of the screen shows is kept as it was saved, partly off an
// edge too; only one that the screen cannot show at all is brought onto it,
// whatever range the number has, and saved back as the place where the
// window really stood.
TEST_F(X11WindowTest, SavedPlacesOpenTheWindowWhereItCanBeSeen)
{
    enum class Where { centred, saved, lowEdge, highEdge };
    struct Row {
        const char* name;
        const char* main;
        Where x, y;
        int savedX = 0, savedY = 0; // units, for Where::saved
    };
    const Row rows[] = {
        {"no section Main", "", Where::centred, Where::centred},
        {"XPosit 0", "[Main]\r\nXPosit=0\r\nYPosit=50\r\n", Where::centred, Where::centred},
        {"YPosit 0", "[Main]\r\nXPosit=60\r\nYPosit=0\r\n", Where::centred, Where::centred},
        {"on the screen", "[Main]\r\nXPosit=60\r\nYPosit=50\r\n", Where::saved, Where::saved, 60, 50},
        {"one unit off the left edge", "[Main]\r\nXPosit=-1\r\nYPosit=50\r\n", Where::saved, Where::saved, -1, 50},
        {"partly off the left edge", "[Main]\r\nXPosit=-40\r\nYPosit=50\r\n", Where::saved, Where::saved, -40, 50},
        {"partly off the top-left corner", "[Main]\r\nXPosit=-50\r\nYPosit=-20\r\n", Where::saved, Where::saved, -50,
            -20},
        {"partly off the bottom-right corner", "[Main]\r\nXPosit=700\r\nYPosit=600\r\n", Where::saved, Where::saved,
            700, 600},
        {"XPosit past the X coordinate range", "[Main]\r\nXPosit=21845\r\nYPosit=50\r\n", Where::highEdge, Where::saved,
            0, 50},
        {"wholly left of the screen", "[Main]\r\nXPosit=-2000\r\nYPosit=50\r\n", Where::lowEdge, Where::saved, 0, 50},
        {"both past the 32-bit range", "[Main]\r\nXPosit=99999999999\r\nYPosit=99999999999\r\n", Where::highEdge,
            Where::highEdge},
        {"both far below it", "[Main]\r\nXPosit=-99999999999\r\nYPosit=-99999999999\r\n", Where::lowEdge,
            Where::lowEdge},
        {"YPosit below the screen", "[Main]\r\nXPosit=60\r\nYPosit=2000\r\n", Where::saved, Where::highEdge, 60},
    };
    const ScreenRect screen = s_screen;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeIni(row.main);
        auto program = start();
        const xcb_window_t window = waitForWindow();
        ASSERT_NE(window, 0u);
        const ScreenRect client = s_session->clientRect(window);
        const int w = baseWidth(client), h = baseHeight(client);
        ASSERT_GT(w, 0);
        ASSERT_GT(h, 0);
        const ScreenRect outer = s_session->outerRect(window);
        const auto expect = [](Where where, int at, int size, int screenSize, int saved, int perUnits, int fraction) {
            switch (where) {
            case Where::centred:
                EXPECT_NEAR(at, (screenSize - size) / 2, 1);
                break;
            case Where::saved:
                EXPECT_EQ(at, rounded(saved * perUnits, fraction));
                break;
            case Where::lowEdge:
                EXPECT_EQ(at, 0);
                break;
            case Where::highEdge:
                EXPECT_EQ(at + size, screenSize);
                break;
            }
        };
        expect(row.x, outer.x, outer.width, screen.width, row.savedX, w, 4);
        expect(row.y, outer.y, outer.height, screen.height, row.savedY, h, 8);
        closeAndWait(*program, window);
        // Saved back as the place it stood at, which the next start shows.
        EXPECT_EQ(key("XPosit"), toUnits(outer.x, w)) << ini();
        EXPECT_EQ(key("YPosit"), rounded(outer.y * 8, h)) << ini();
        if (row.x == Where::saved) {
            EXPECT_EQ(key("XPosit"), row.savedX);
        }
        if (row.y == Where::saved) {
            EXPECT_EQ(key("YPosit"), row.savedY);
        }
    }
}

// The window at a scale: by the toolkit's own factor, or by the screen's
// resolution (Xft.dpi), on a 3840 x 2160 screen.
struct Scale {
    const char* name;
    double ratio; // device pixels per pixel of the toolkit
    std::vector<std::string> env;
    const char* resources; // the X resources on the root window, "" for none
};

void PrintTo(const Scale& scale, std::ostream* out) { *out << scale.name; }

class X11ScaledWindowTest : public X11WindowTest, public ::testing::WithParamInterface<Scale> {
protected:
    static void SetUpTestSuite() { openSession({0, 0, 3840, 2160}); }

    void SetUp() override
    {
        X11WindowTest::SetUp();
        setResources(GetParam().resources);
        m_extraEnv = GetParam().env;
    }
    void TearDown() override { setResources(""); }

    // What xrdb would leave: the toolkit reads Xft.dpi from here as it starts.
    static void setResources(const std::string& text)
    {
        xcb_connection_t* connection = xcb_connect(s_session->display().c_str(), nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            FAIL() << "no connection to the X server";
        }
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const char* name = "RESOURCE_MANAGER";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        if (!atom) {
            xcb_disconnect(connection);
            FAIL() << "RESOURCE_MANAGER not interned";
        }
        if (text.empty())
            xcb_delete_property(connection, root, atom->atom);
        else
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_STRING, 8,
                static_cast<std::uint32_t>(text.size()), text.data());
        std::free(atom);
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr)); // a round trip
        xcb_disconnect(connection);
    }

    // One start to its close.
    test::StoodWindow startAndClose()
    {
        auto program = start();
        const xcb_window_t window = waitForWindow();
        if (window == 0) {
            ADD_FAILURE() << "no window";
            return {};
        }
        const ScreenRect outer = s_session->outerRect(window), client = s_session->clientRect(window);
        closeAndWait(*program, window);
        return {outer.x, outer.y, outer.width, outer.height, client.width, client.height, key("XPosit"), key("YPosit")};
    }

    // One start, moved by the window manager to `x`, `y` (the screen's
    // pixels), to its close.
    test::StoodWindow moveAndClose(int x, int y)
    {
        auto program = start();
        const xcb_window_t window = waitForWindow();
        if (window == 0) {
            ADD_FAILURE() << "no window";
            return {};
        }
        s_session->requestMove(window, x, y);
        const ScreenRect outer = standingStill(window), client = s_session->clientRect(window);
        closeAndWait(*program, window);
        if (GetParam().ratio == 1.0) {
            // Saved as the place the move left it at, rounded to the nearest
            // unit.
            EXPECT_EQ(key("XPosit"), toUnits(x, baseWidth(client)));
            EXPECT_EQ(key("YPosit"), rounded(y * 8, baseHeight(client)));
        }
        return {outer.x, outer.y, outer.width, outer.height, client.width, client.height, key("XPosit"), key("YPosit")};
    }

    // The window's outer rectangle once it has moved and then not changed
    // for a second.
    static ScreenRect standingStill(xcb_window_t window)
    {
        const ScreenRect before = s_session->outerRect(window);
        s_session->waitFor([&] { return !sameRect(s_session->outerRect(window), before); }, 5);
        ScreenRect last = s_session->outerRect(window);
        for (int still = 0, waited = 0; still < 20 && waited < 400; ++waited) {
            test::sleepSeconds(0.05);
            const ScreenRect now = s_session->outerRect(window);
            still = sameRect(now, last) ? still + 1 : 0;
            last = now;
        }
        return last;
    }
    static bool sameRect(const ScreenRect& a, const ScreenRect& b)
    {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

TEST_P(X11ScaledWindowTest, MovedAnywhereItReopensOnThePixelWhereItWasLeft)
{
    std::vector<test::MovedTo> moves = test::movesOnAnyScreen();
    moves.push_back({"333, 217", 333, 217});
    moves.push_back({"1001, 777", 1001, 777});
    test::expectMovedWindowReopensWhereItWasLeft([this](const std::string& main) { writeIni(main); },
        [this](int x, int y) { return moveAndClose(x, y); }, [this] { return startAndClose(); }, moves,
        // The toolkit reports the place a move left it at rounded to its own
        // pixels, `ratio` device pixels wide, and settles from there.
        GetParam().ratio == 1.0 ? 0 : GetParam().ratio);
}

TEST_P(X11ScaledWindowTest, ClosedAndReopenedTenTimesItStandsWhereItWas)
{
    const ScreenRect screen = s_screen;
    test::expectReopenedWhereItStood([this](const std::string& main) { writeIni(main); },
        [this] { return startAndClose(); }, screen.width, screen.height, GetParam().ratio);
}

INSTANTIATE_TEST_SUITE_P(Scales, X11ScaledWindowTest,
    ::testing::Values(Scale{"one", 1.0, {}, ""}, Scale{"factor_1_5", 1.5, {"QT_SCALE_FACTOR=1.5"}, ""},
        Scale{"factor_2", 2.0, {"QT_SCALE_FACTOR=2"}, ""}, Scale{"dpi_144", 1.5, {}, "Xft.dpi:\t144\n"},
        Scale{"dpi_192", 2.0, {}, "Xft.dpi:\t192\n"}),
    [](const ::testing::TestParamInfo<Scale>& info) { return std::string(info.param.name); });

TEST_F(X11WindowTest, XPositZeroOrTextOpensCentredAndNotMaximized)
{
    for (const char* xposit : {"0", "abc"}) {
        SCOPED_TRACE(xposit);
        writeIni(std::string("[Main]\r\nMaximize=Yes\r\nXPosit=") + xposit + "\r\nYPosit=50\r\n");
        auto program = start();
        const xcb_window_t window = waitForWindow();
        ASSERT_NE(window, 0u);
        EXPECT_FALSE(s_session->isMaximized(window));
        expectCentred(s_session->outerRect(window), s_screen);
        closeAndWait(*program, window);
    }
}

TEST_F(X11WindowTest, MaximizedAtCloseSavesYesAndTheRestoredPlace)
{
    writeIni("[Main]\r\nMaximize=Yes\r\nXPosit=50\r\nYPosit=40\r\n");
    auto program = start();
    const xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(s_session->waitFor([&] { return s_session->isMaximized(window); }, 10));
    closeAndWait(*program, window);
    EXPECT_EQ(mainSection().rfind("[Main]\r\nMaximize=Yes\r\nXPosit=50\r\nYPosit=40\r\n", 0), 0u) << ini();
}

TEST_F(X11WindowTest, LowerCaseYesDoesNotMaximize)
{
    writeIni("[Main]\r\nMaximize=yes\r\nXPosit=50\r\nYPosit=40\r\n");
    auto program = start();
    const xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    EXPECT_FALSE(s_session->isMaximized(window));
    closeAndWait(*program, window);
    EXPECT_EQ(mainSection().rfind("[Main]\r\nMaximize=No\r\nXPosit=50\r\nYPosit=40\r\n", 0), 0u) << ini();
}

TEST_F(X11WindowTest, MinimizedAtCloseLeavesMainUnchanged)
{
    const std::string main = "[Main]\r\nMaximize=No\r\nXPosit=50\r\nYPosit=40\r\nWidth=415\r\nHeight=224\r\n";
    writeIni(main);
    auto program = start();
    const xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    // Under load the window manager may take the first request before it
    // manages the window, and drop it: asked again until it is iconic.
    bool iconic = false;
    for (int request = 0; request < 60 && !iconic; ++request) {
        s_session->requestIconify(window);
        iconic = s_session->waitFor([&] { return s_session->wmState(window) == 3; }, 1);
    }
    ASSERT_TRUE(iconic) << "the window manager never iconified the window";
    closeAndWait(*program, window);
    EXPECT_EQ(mainSection(), main);
    EXPECT_NE(ini().find("Y15=0"), std::string::npos); // the rest was written back
}

// A Close whose writes the settings file refuses (no write permission bit)
// says so in a message box, once, and the file stays as it was.
TEST_F(X11WindowTest, CloseThatCannotWriteTheSettingsSaysSoOnce)
{
    writeIni("[Main]\r\nMaximize=No\r\nXPosit=50\r\nYPosit=40\r\n");
    const std::string before = ini();
    std::filesystem::permissions(m_dir / "VARNEL.INI", std::filesystem::perms::owner_read);
    auto program = start();
    const xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    s_session->requestClose(window);
    const xcb_window_t box = s_session->waitForWindow("Varnel", 60);
    ASSERT_NE(box, 0u) << "no message box";
    s_session->waitFor([&] { return s_session->wmState(box) == 1; }, 10);
    s_session->requestClose(box);
    EXPECT_EQ(program->waitForExit(60), std::optional<int>(0));
    EXPECT_EQ(ini(), before);
}

// An end signal closes the window for the system: the refused writes are
// said on standard error, and no message box holds up the end.
TEST_F(X11WindowTest, EndSignalThatCannotWriteTheSettingsShowsNoBox)
{
    writeIni("[Main]\r\nMaximize=No\r\nXPosit=50\r\nYPosit=40\r\n");
    const std::string before = ini();
    std::filesystem::permissions(m_dir / "VARNEL.INI", std::filesystem::perms::owner_read);
    auto program = start();
    const xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    ASSERT_EQ(::kill(program->pid(), SIGTERM), 0);
    EXPECT_EQ(program->waitForExit(60), std::optional<int>(0));
    EXPECT_EQ(ini(), before);
}

// Close writes every setting back; a Trim section, which nothing writes,
// stays byte for byte where it stood, and a file without one gets none.
TEST_F(X11WindowTest, CloseKeepsTheTrimSectionByteForByte)
{
    const std::string trim = "[Trim]\r\nT1=65536\r\n; kept as written\r\nT15=  12 \r\n";
    for (const bool withTrim : {true, false}) {
        SCOPED_TRACE(withTrim ? "with Trim" : "without Trim");
        writeIni("[Files]\r\nF1=app.log\r\nS1=100000\r\n" + std::string(withTrim ? trim : "") + "[Log]\r\nS=5000\r\n");
        auto program = start();
        const xcb_window_t window = waitForWindow();
        ASSERT_NE(window, 0u);
        closeAndWait(*program, window);
        EXPECT_EQ(ini().find(trim) != std::string::npos, withTrim) << ini();
        EXPECT_EQ(ini().find("[Trim]") != std::string::npos, withTrim) << ini();
        EXPECT_NE(ini().find("Y15=0"), std::string::npos) << ini(); // the rest was written back
    }
}

// A Dated section, which nothing writes either, stays byte for byte through
// the run and Close, for a definition the pass visited and one it did not.
TEST_F(X11WindowTest, CloseKeepsTheDatedSectionByteForByte)
{
    const std::string dated = "[Dated]\r\nD1=30\r\n; IIS\r\nP1=%y%m%d.log\r\nA1=1\r\nU1=1\r\nP9=  %Y-%m-%d \r\n";
    writeIni("[Files]\r\nF1=u_ex\r\nY1=1\r\n" + dated + "[Log]\r\nS=5000\r\n");
    auto program = start();
    const xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    closeAndWait(*program, window);
    EXPECT_NE(ini().find(dated), std::string::npos) << ini();
    EXPECT_NE(ini().find("Y15=0"), std::string::npos) << ini(); // the rest was written back
    EXPECT_NE(ini().find("F1=u_ex\r\n"), std::string::npos) << ini();
}

// Started from a service or a script with standard input, output and error
// closed, the window still opens and closes: the program takes 0, 1 and 2
// onto /dev/null before anything else, so the X connection or a settings
// file never lands on one of them, where a stray line to standard error would
// write into it.
TEST_F(X11WindowTest, ClosedStandardDescriptorsStillOpenAndCloseTheWindow)
{
    writeIni("");
    auto program = start(true);
    const xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    for (int fd = 0; fd <= 2; ++fd) {
        const std::filesystem::path link
            = std::filesystem::path("/proc") / std::to_string(program->pid()) / "fd" / std::to_string(fd);
        std::error_code error;
        EXPECT_EQ(std::filesystem::read_symlink(link, error), "/dev/null") << "descriptor " << fd;
    }
    closeAndWait(*program, window);
    EXPECT_EQ(mainSection().rfind("[Main]\r\nMaximize=No\r\nXPosit=", 0), 0u) << ini();
}

// Not compared with anything: a picture of the real window for people.
TEST_F(X11WindowTest, ScreenshotOfTheMainWindow)
{
    test::writeFile(m_dir / "big.log", std::string(800, 'x'));
    test::writeFile(m_dir / "small.log", std::string(1234567 % 1000, 'y'));
    test::writeFile(m_dir / "VARNEL.INI",
        "[Number]\r\nNumber=2\r\n[Files]\r\nF1=.\\big.log\r\nS1=500\r\nF2=.\\small.log\r\n"
        "S2=1234567\r\nF3=C:\\logs\\ex\r\nY3=1\r\n[Main]\r\nXPosit=20\r\nYPosit=20\r\n");
    auto program = start();
    const xcb_window_t window = waitForWindow();
    ASSERT_NE(window, 0u);
    // Drawn and idle: two grabs a moment apart show the same pixels.
    ScreenRect rect;
    std::vector<std::uint32_t> pixels, previous;
    s_session->waitFor(
        [&] {
            previous = std::move(pixels);
            pixels = s_session->grab(window, rect);
            return !pixels.empty() && pixels == previous;
        },
        10);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(rect.width * rect.height));
    const QImage image(reinterpret_cast<const uchar*>(pixels.data()), rect.width, rect.height, QImage::Format_RGB32);
    const auto folder = std::filesystem::path(std::getenv("VARNEL_BINARY_DIR")) / "screenshots";
    std::filesystem::create_directories(folder);
    const auto file = folder / "main-window.png";
    ASSERT_TRUE(image.copy().save(QString::fromStdString(file.string()), "PNG"));
    std::cout << "screenshot: " << file.string() << "\n";
    closeAndWait(*program, window);
    EXPECT_FALSE(std::filesystem::exists(m_dir / "big.log")); // the pass ran first
}

} // namespace
} // namespace varnel::ui
