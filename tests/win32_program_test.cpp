// The real varnel.exe under Wine on a real X display: the window after a
// check pass, where it reopens, what its Close writes, and a screenshot.
#include "tests/support/program_run.hpp"
#include "tests/support/reopen_loop.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <windows.h>

#include <wincodec.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace varnel::ui::win32 {
namespace {

constexpr const char* title = "Varnel  v.1.2";

std::filesystem::path binaryDir()
{
    const char* dir = std::getenv("VARNEL_BINARY_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

// varnel.exe started in a folder, as the tests' helpers start any program.
struct Program : test::BackgroundProcess {
    explicit Program(const std::filesystem::path& folder) : BackgroundProcess({test::varnelProgram().string()}, folder)
    {
    }
    bool started() const { return pid() > 0; }
};

// The program's main window once it is shown; nullptr after `seconds`.
HWND waitForWindow(const Program& program, double seconds)
{
    const auto id = static_cast<DWORD>(program.pid());
    for (double waited = 0; waited < seconds; waited += 0.05) {
        HWND window = nullptr;
        while ((window = FindWindowExA(nullptr, window, nullptr, title)) != nullptr) {
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner == id && IsWindowVisible(window))
                return window;
        }
        Sleep(50);
    }
    return nullptr;
}

// The window's pixels on the screen, rows from the top, 32-bit BGRX.
std::vector<std::uint32_t> grab(HWND window, RECT& rect)
{
    GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    const HDC screen = GetDC(nullptr);
    const HDC memory = CreateCompatibleDC(screen);
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    const HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), pixels.data(), &info, DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Writes the pixels as a PNG file through the system's imaging codecs.
bool writePng(const std::filesystem::path& file, std::vector<std::uint32_t>& pixels, int width, int height)
{
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return false;
    bool written = false;
    IWICImagingFactory* factory = nullptr;
    IWICStream* stream = nullptr;
    IWICBitmapEncoder* encoder = nullptr;
    IWICBitmapFrameEncode* frame = nullptr;
    WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGR;
    const UINT stride = static_cast<UINT>(width) * 4;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
            reinterpret_cast<void**>(&factory)))
        && SUCCEEDED(factory->CreateStream(&stream))
        && SUCCEEDED(stream->InitializeFromFilename(file.wstring().c_str(), GENERIC_WRITE))
        && SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder))
        && SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache))
        && SUCCEEDED(encoder->CreateNewFrame(&frame, nullptr)) && SUCCEEDED(frame->Initialize(nullptr))
        && SUCCEEDED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)))
        && SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat32bppBGR)
        && SUCCEEDED(frame->WritePixels(static_cast<UINT>(height), stride, stride * static_cast<UINT>(height),
            reinterpret_cast<BYTE*>(pixels.data())))
        && SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit()))
        written = true;
    for (IUnknown* object : std::initializer_list<IUnknown*>{frame, encoder, stream, factory})
        if (object)
            object->Release();
    CoUninitialize();
    return written;
}

// The dialog's base units, found from its designed client size (another
// process's dialog cannot be asked for them).
struct DialogBase {
    int width = 0, height = 0;
    int clientWidth = 0;
};

DialogBase baseOf(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    DialogBase base;
    base.clientWidth = client.right;
    for (int w = 1; w < 40 && base.width == 0; ++w)
        if ((415 * w + 2) / 4 == client.right)
            base.width = w;
    for (int h = 1; h < 60 && base.height == 0; ++h)
        if ((224 * h + 4) / 8 == client.bottom)
            base.height = h;
    return base;
}

int key(const std::string& ini, const std::string& name)
{
    std::smatch match;
    if (!std::regex_search(ini, match, std::regex("\\r\\n" + name + "=(-?[0-9]+)\\r\\n")))
        return -99999;
    return std::stoi(match[1]);
}

TEST(Win32ProgramTest, WindowAfterThePassReopensWhereItWasClosed)
{
    test::TempDir dir;
    test::writeFile(dir / "big.log", std::string(800, 'x'));
    test::writeFile(dir / "small.log", std::string(567, 'y'));
    test::writeFile(dir / "VARNEL.INI",
        "[Number]\r\nNumber=2\r\n[Files]\r\nF1=.\\big.log\r\nS1=500\r\nF2=.\\small.log\r\n"
        "S2=1234567\r\nF3=C:\\logs\\ex\r\nY3=1\r\n[Main]\r\nXPosit=20\r\nYPosit=20\r\n");
    Program first(dir.path());
    ASSERT_TRUE(first.started());
    const HWND window = waitForWindow(first, 60);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "big.log")); // the pass ran before the window showed

    // Drawn and idle: two grabs a moment apart show the same pixels.
    RECT rect{};
    std::vector<std::uint32_t> pixels, previous;
    for (int i = 0; i < 100 && (pixels.empty() || pixels != previous); ++i) {
        Sleep(100);
        previous = std::move(pixels);
        pixels = grab(window, rect);
    }
    const auto folder = binaryDir() / "screenshots";
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(writePng(folder / "main-window-windows.png", pixels, rect.right - rect.left, rect.bottom - rect.top));

    // Moved by the user, then closed: the place is kept in dialog units.
    const DialogBase base = baseOf(window);
    ASSERT_GT(base.width, 0);
    ASSERT_GT(base.height, 0);
    SetWindowPos(window, nullptr, 90, 75, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(first.waitForExit(30), std::optional<int>(0));
    const std::string ini = test::readFile(dir / "VARNEL.INI");
    // The keys already there keep their lines; Maximize is added.
    EXPECT_NE(ini.find("\r\n[Main]\r\nXPosit="), std::string::npos) << ini;
    EXPECT_NE(ini.find("\r\nMaximize=No\r\n"), std::string::npos) << ini;
    const int x = key(ini, "XPosit"), y = key(ini, "YPosit");
    EXPECT_EQ(x, (90 * 4 + base.width / 2) / base.width);
    EXPECT_EQ(y, (75 * 8 + base.height / 2) / base.height);
    EXPECT_EQ(key(ini, "Width"), (base.clientWidth * 4 + base.width - 1) / base.width);
    EXPECT_NE(ini.find("\r\nY15=0\r\n"), std::string::npos); // the rest was written back first

    Program second(dir.path());
    const HWND again = waitForWindow(second, 60);
    ASSERT_NE(again, nullptr);
    RECT place{};
    GetWindowRect(again, &place);
    EXPECT_EQ(place.left, (x * base.width + 2) / 4);
    EXPECT_EQ(place.top, (y * base.height + 4) / 8);
    PostMessageA(again, WM_CLOSE, 0, 0);
    EXPECT_EQ(second.waitForExit(30), std::optional<int>(0));
}

// Close writes every setting back; a Dated section, which nothing writes,
// stays byte for byte where it stood.
TEST(Win32ProgramTest, CloseKeepsTheDatedSectionByteForByte)
{
    test::TempDir dir;
    const std::string dated = "[Dated]\r\nD1=30\r\n; IIS\r\nP1=%y%m%d.log\r\nA1=1\r\nU1=1\r\nP9=  %Y-%m-%d \r\n";
    test::writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=u_ex\r\nY1=1\r\n" + dated + "[Log]\r\nS=5000\r\n");
    Program program(dir.path());
    ASSERT_TRUE(program.started());
    const HWND window = waitForWindow(program, 60);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(30), std::optional<int>(0));
    const std::string ini = test::readFile(dir / "VARNEL.INI");
    EXPECT_NE(ini.find(dated), std::string::npos) << ini;
    EXPECT_NE(ini.find("\r\nY15=0\r\n"), std::string::npos) << ini; // the rest was written back
    EXPECT_NE(ini.find("F1=u_ex\r\n"), std::string::npos) << ini;
}

// The system's resolution for the programs started while it is held (each
// reads it as it starts), put back as it was afterwards: other tests of the
// run share the prefix, so it is held only until the program's window shows.
class SystemDpi {
public:
    explicit SystemDpi(DWORD dpi)
    {
        if (RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_QUERY_VALUE | KEY_SET_VALUE,
                nullptr, &m_key, nullptr)
            != ERROR_SUCCESS) {
            m_key = nullptr;
            return;
        }
        DWORD size = sizeof(m_old);
        m_hadOld = RegQueryValueExA(m_key, "LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_old), &size)
            == ERROR_SUCCESS;
        RegSetValueExA(m_key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dpi), sizeof(dpi));
    }
    ~SystemDpi() { release(); }
    SystemDpi(const SystemDpi&) = delete;
    SystemDpi& operator=(const SystemDpi&) = delete;
    void release()
    {
        if (!m_key)
            return;
        if (m_hadOld)
            RegSetValueExA(m_key, "LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_old), sizeof(m_old));
        else
            RegDeleteValueA(m_key, "LogPixels");
        RegCloseKey(m_key);
        m_key = nullptr;
    }

private:
    HKEY m_key = nullptr;
    DWORD m_old = 0;
    bool m_hadOld = false;
};

class Win32ScaledProgramTest : public ::testing::TestWithParam<DWORD> {
protected:
    // One start to its close.
    test::StoodWindow startAndClose()
    {
        SystemDpi dpi(GetParam());
        Program program(m_dir.path());
        const HWND window = program.started() ? waitForWindow(program, 60) : nullptr;
        dpi.release();
        if (!window) {
            ADD_FAILURE() << "no window";
            return {};
        }
        RECT outer{}, client{};
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.waitForExit(30), std::optional<int>(0));
        const std::string ini = test::readFile(m_dir / "VARNEL.INI");
        return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, client.right, client.bottom,
            key(ini, "XPosit"), key(ini, "YPosit")};
    }

    // One start, moved to `x`, `y` as another program moves it, to its close.
    test::StoodWindow moveAndClose(int x, int y)
    {
        SystemDpi dpi(GetParam());
        Program program(m_dir.path());
        const HWND window = program.started() ? waitForWindow(program, 60) : nullptr;
        dpi.release();
        if (!window) {
            ADD_FAILURE() << "no window";
            return {};
        }
        SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        const RECT outer = standingStill(window);
        RECT client{};
        GetClientRect(window, &client);
        const DialogBase base = baseOf(window);
        PostMessageA(window, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.waitForExit(30), std::optional<int>(0));
        const std::string ini = test::readFile(m_dir / "VARNEL.INI");
        // Saved as the place the move left it at, rounded to the nearest unit.
        EXPECT_EQ(key(ini, "XPosit"), rounded(x * 4, base.width));
        EXPECT_EQ(key(ini, "YPosit"), rounded(y * 8, base.height));
        return {outer.left, outer.top, outer.right - outer.left, outer.bottom - outer.top, client.right, client.bottom,
            key(ini, "XPosit"), key(ini, "YPosit")};
    }

    // The window's outer rectangle once it has not changed for half a second.
    static RECT standingStill(HWND window)
    {
        RECT last{}, now{};
        GetWindowRect(window, &last);
        for (int still = 0, waited = 0; still < 10 && waited < 400; ++waited) {
            Sleep(50);
            GetWindowRect(window, &now);
            still = EqualRect(&now, &last) ? still + 1 : 0;
            last = now;
        }
        return last;
    }

    // a / b rounded to the nearest, halves away from zero.
    static int rounded(int a, int b) { return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b); }

    test::TempDir m_dir;
};

TEST_P(Win32ScaledProgramTest, MovedAnywhereItReopensOnThePixelWhereItWasLeft)
{
    test::expectMovedWindowReopensWhereItWasLeft(
        [this](const std::string& main) { test::writeFile(m_dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n" + main); },
        [this](int x, int y) { return moveAndClose(x, y); }, [this] { return startAndClose(); },
        test::movesOnAnyScreen(), 0);
}

TEST_P(Win32ScaledProgramTest, ClosedAndReopenedTenTimesItStandsWhereItWas)
{
    test::expectReopenedWhereItStood(
        [this](const std::string& main) { test::writeFile(m_dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n" + main); },
        [this] { return startAndClose(); }, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
        GetParam() / 96.0);
}

INSTANTIATE_TEST_SUITE_P(Resolutions, Win32ScaledProgramTest, ::testing::Values(96, 144, 192),
    [](const ::testing::TestParamInfo<DWORD>& info) { return "dpi_" + std::to_string(info.param); });

// A Close whose writes the read-only settings file refuses says so in one
// message box of the program's, and the file stays as it was.
TEST(Win32ProgramTest, CloseThatCannotWriteTheSettingsSaysSoOnce)
{
    test::TempDir dir;
    const std::string settings = "[Number]\r\nNumber=0\r\n[Main]\r\nXPosit=20\r\nYPosit=20\r\n";
    test::writeFile(dir / "VARNEL.INI", settings);
    const std::string ini = (dir / "VARNEL.INI").string();
    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_READONLY);
    Program program(dir.path());
    ASSERT_TRUE(program.started());
    const HWND window = waitForWindow(program, 60);
    ASSERT_NE(window, nullptr);
    PostMessageA(window, WM_CLOSE, 0, 0);
    HWND box = nullptr;
    for (int waited = 0; waited < 600 && box == nullptr; ++waited) {
        Sleep(100);
        for (HWND found = nullptr; (found = FindWindowExA(nullptr, found, nullptr, "Varnel")) != nullptr;) {
            DWORD owner = 0;
            GetWindowThreadProcessId(found, &owner);
            if (owner == static_cast<DWORD>(program.pid()) && IsWindowVisible(found))
                box = found;
        }
    }
    ASSERT_NE(box, nullptr) << "no message box";
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(program.waitForExit(30), std::optional<int>(0));
    SetFileAttributesA(ini.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(test::readFile(dir / "VARNEL.INI"), settings);
}

// A session's end (log off, shut down) while the window is shown writes
// back as Close does before it is answered: the process may end right after.
TEST(Win32ProgramTest, SessionEndWritesBackBeforeItIsAnswered)
{
    test::TempDir dir;
    const std::string settings = "[Number]\r\nNumber=1\r\n[Files]\r\nF1=.\\kept.log\r\nS1=500\r\n";
    test::writeFile(dir / "kept.log", "x");
    test::writeFile(dir / "VARNEL.INI", settings);
    std::optional<Program> program(std::in_place, dir.path());
    ASSERT_TRUE(program->started());
    const HWND window = waitForWindow(*program, 60);
    ASSERT_NE(window, nullptr);
    const DialogBase base = baseOf(window);
    ASSERT_GT(base.width, 0);
    ASSERT_GT(base.height, 0);
    SetWindowPos(window, nullptr, 60, 45, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    const auto send = [&](UINT message, WPARAM wParam) {
        DWORD_PTR answer = 0;
        EXPECT_NE(SendMessageTimeoutA(window, message, wParam, ENDSESSION_LOGOFF, SMTO_NORMAL, 20000, &answer), 0);
        return answer;
    };
    // Asked, then called off: the window stays and nothing is written.
    EXPECT_EQ(send(WM_QUERYENDSESSION, 0), static_cast<DWORD_PTR>(TRUE));
    send(WM_ENDSESSION, FALSE);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_FALSE(program->waitForExit(0).has_value());
    EXPECT_EQ(test::readFile(dir / "VARNEL.INI"), settings);

    // Asked and ended.
    EXPECT_EQ(send(WM_QUERYENDSESSION, 0), static_cast<DWORD_PTR>(TRUE));
    send(WM_ENDSESSION, TRUE);
    // Ended at once, as Windows may once a session's end has been answered.
    program.reset();
    const std::string ini = test::readFile(dir / "VARNEL.INI");
    EXPECT_NE(ini.find("\r\nY15=0\r\n"), std::string::npos) << ini; // the settings
    EXPECT_NE(ini.find("\r\n[Main]\r\n"), std::string::npos) << ini;
    EXPECT_EQ(key(ini, "XPosit"), (60 * 4 + base.width / 2) / base.width) << ini;
    EXPECT_EQ(key(ini, "YPosit"), (45 * 8 + base.height / 2) / base.height) << ini;
    EXPECT_NE(ini.find("\r\nMaximize=No\r\n"), std::string::npos) << ini;
    EXPECT_TRUE(std::filesystem::exists(dir / "kept.log"));
}

} // namespace
} // namespace varnel::ui::win32
