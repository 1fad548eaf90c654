#include "ui/placement.hpp"

#include "platform/settings_file/profile.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/dialog_units.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace varnel::ui {
namespace {

// A window that remembers what placement memory did to it, with units of
// one pixel each way, so that its pixels read as units.
class FakeWindow final : public PlacedWindow {
public:
    WindowFrame frame() const override
    {
        return {DialogUnits(4, 8), {m_x, m_y, m_w + 2, m_h + 21}, m_w, m_h, {}, {0, 0, 1280, 1024}};
    }
    void moveFrame(int x, int y) override
    {
        m_x = x, m_y = y;
        ++positionChanges;
    }
    bool isMaximized() const override { return maximized; }
    void setMaximized(bool on) override { maximized = on; }
    bool isMinimized() const override { return minimized; }

    int m_x = 100, m_y = 80, m_w = 415, m_h = 224;
    int positionChanges = 0;
    bool maximized = false;
    bool minimized = false;
};

class PlacementTest : public ::testing::Test {
protected:
    PlacementTest() : m_cwd(m_dir.path()) { }
    void writeIni(const std::string& text) { varnel::test::writeFile(m_dir / "VARNEL.INI", text); }
    std::string ini() const { return varnel::test::readFile(m_dir / "VARNEL.INI"); }

    varnel::test::TempDir m_dir;
    varnel::test::CurrentDir m_cwd;
    platform::SystemProfile profile;
    settings::Settings settings{profile};
    FakeWindow window;
};

struct RestoreRow {
    const char* name;
    const char* main;
    std::optional<std::array<int, 2>> placed; // nullopt: no position change
    bool maximized;
};

TEST_F(PlacementTest, RestoreTable)
{
    const std::vector<RestoreRow> rows = {
        {"no section", "", std::nullopt, false},
        {"XPosit 0 with Yes", "XPosit=0\r\nYPosit=5\r\nMaximize=Yes\r\n", std::nullopt, false},
        {"XPosit text with Yes", "XPosit=abc\r\nYPosit=5\r\nMaximize=Yes\r\n", std::nullopt, false},
        {"saved place, designed size kept", "Maximize=No\r\nXPosit=30\r\nYPosit=40\r\nWidth=9\r\nHeight=9\r\n",
            std::array<int, 2>{30, 40}, false},
        {"saved place without a size", "XPosit=1\r\nYPosit=2\r\nHeight=200\r\n", std::array<int, 2>{1, 2}, false},
        {"YPosit 0 still maximizes", "Maximize=Yes\r\nXPosit=30\r\nYPosit=0\r\n", std::nullopt, true},
        {"lower-case yes", "Maximize=yes\r\nXPosit=30\r\nYPosit=40\r\n", std::array<int, 2>{30, 40}, false},
        {"capitals", "Maximize=YES\r\nXPosit=30\r\nYPosit=40\r\n", std::array<int, 2>{30, 40}, false},
        {"trailing blanks ignored", "Maximize=Yes  \r\nXPosit=30\r\nYPosit=40\r\n", std::array<int, 2>{30, 40}, true},
        {"negative place", "XPosit=-20\r\nYPosit=-7\r\n", std::array<int, 2>{-20, -7}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeIni(std::string("[Main]\r\n") + row.main);
        FakeWindow fresh;
        restoreWindowPlacement(settings, fresh);
        if (row.placed) {
            EXPECT_EQ(fresh.positionChanges, 1);
            EXPECT_EQ((std::array<int, 2>{fresh.m_x, fresh.m_y}), *row.placed);
        } else {
            EXPECT_EQ(fresh.positionChanges, 0);
        }
        EXPECT_EQ((std::array<int, 2>{fresh.m_w, fresh.m_h}), (std::array<int, 2>{415, 224}));
        EXPECT_EQ(fresh.maximized, row.maximized);
    }
}

TEST_F(PlacementTest, AlreadyMaximizedKeepsItsPlace)
{
    writeIni("[Main]\r\nXPosit=30\r\nYPosit=40\r\nMaximize=No\r\n");
    window.maximized = true;
    restoreWindowPlacement(settings, window);
    EXPECT_EQ(window.positionChanges, 0);
    EXPECT_FALSE(window.maximized);
}

TEST_F(PlacementTest, AFirstStartCentresTheFrameOnThePrimaryScreen)
{
    centreWindow(window);
    EXPECT_EQ((std::array<int, 2>{window.m_x, window.m_y}), (std::array<int, 2>{(1280 - 417) / 2, (1024 - 245) / 2}));
}

TEST_F(PlacementTest, SaveWritesFiveKeysMaximizeFirst)
{
    writeIni("[Files]\r\nF1=a\r\n");
    window.m_x = -3;
    saveWindowPlacement(settings, window);
    EXPECT_EQ(
        ini(), "[Files]\r\nF1=a\r\n[Main]\r\nMaximize=No\r\nXPosit=-3\r\nYPosit=80\r\nWidth=415\r\nHeight=224\r\n");
}

TEST_F(PlacementTest, SaveOfMaximizedWindowSavesYesAndTheRestoredPlace)
{
    window.maximized = true;
    saveWindowPlacement(settings, window);
    EXPECT_FALSE(window.maximized);
    EXPECT_EQ(ini(), "[Main]\r\nMaximize=Yes\r\nXPosit=100\r\nYPosit=80\r\nWidth=415\r\nHeight=224\r\n");
}

TEST_F(PlacementTest, SaveOfMinimizedWindowWritesNothing)
{
    writeIni("[Main]\r\nMaximize=Yes\r\nXPosit=1\r\n");
    window.minimized = true;
    saveWindowPlacement(settings, window);
    EXPECT_EQ(ini(), "[Main]\r\nMaximize=Yes\r\nXPosit=1\r\n");
}

// Saved in units and restored, a centred first start opens again on the same
// pixel, with every font size the window can have, at scale 1 and above.
TEST(FramePlaceTest, ACentredFrameReopensOnItsPixel)
{
    const std::vector<ScreenArea> screens = {{0, 0, 3840, 2160}, {-1280, 0, 1280, 1024}};
    for (int charWidth = 4; charWidth <= 24; ++charWidth) {
        for (int charHeight = 8; charHeight <= 48; charHeight += 3) {
            SCOPED_TRACE(std::to_string(charWidth) + " x " + std::to_string(charHeight));
            const DialogUnits units(charWidth, charHeight);
            for (const ScreenArea& screen : screens) {
                const int frameWidth = units.toPixelsX(415) + 2, frameHeight = units.toPixelsY(224) + 21;
                const ScreenArea centred = centredFrame(units, screen, frameWidth, frameHeight);
                // Within half a unit and a pixel of the exact centre.
                EXPECT_LE(std::abs(2 * (centred.x - screen.x) + frameWidth - screen.width), charWidth / 4.0 + 2);
                EXPECT_LE(std::abs(2 * (centred.y - screen.y) + frameHeight - screen.height), charHeight / 8.0 + 2);
                const ScreenArea reopened = restoredFrame(units, units.positionToUnitsX(centred.x),
                    units.positionToUnitsY(centred.y), frameWidth, frameHeight, screens);
                EXPECT_EQ(reopened.x, centred.x);
                EXPECT_EQ(reopened.y, centred.y);
            }
        }
    }
}

// A restored place stays where the units put it whenever a screen shows any
// of the frame; only one that no screen shows is moved onto the nearest.
TEST(FramePlaceTest, RestoredPlacesInPixels)
{
    const DialogUnits units(6, 13);
    const std::vector<ScreenArea> screens = {{0, 0, 1280, 1024}};
    struct Row {
        const char* name;
        int x, y;
        int expectedX, expectedY;
    };
    const Row rows[] = {
        {"on the screen", 60, 50, 90, 81},
        {"one unit off the left edge", -1, 50, -2, 81},
        {"partly off the top-left corner", -50, -20, -75, -33},
        {"wholly off to the right", 21845, 50, 1280 - 625, 81},
        {"wholly above", 60, -400, 90, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScreenArea placed = restoredFrame(units, row.x, row.y, 625, 385, screens);
        EXPECT_EQ(placed.x, row.expectedX);
        EXPECT_EQ(placed.y, row.expectedY);
    }
}

TEST(DialogUnitsTest, ConversionsRoundPositionsAndCoverSizes)
{
    const DialogUnits units(5, 13);
    struct Row {
        const char* name;
        int value;
        int expected;
        int (DialogUnits::*convert)(int) const;
    };
    const std::vector<Row> rows = {
        {"x to pixels", 415, 519, &DialogUnits::toPixelsX},
        {"y to pixels", 224, 364, &DialogUnits::toPixelsY},
        {"negative x to pixels rounds away", -3, -4, &DialogUnits::toPixelsX},
        {"position within half a unit of 0", 0, 0, &DialogUnits::positionToUnitsX},
        {"position 1 pixel", 1, 1, &DialogUnits::positionToUnitsX},
        {"position rounds", 6, 5, &DialogUnits::positionToUnitsX},
        {"negative position", -6, -5, &DialogUnits::positionToUnitsX},
        {"size rounds up", 518, 415, &DialogUnits::sizeToUnitsX},
        {"size exact", 520, 416, &DialogUnits::sizeToUnitsX},
        {"height rounds up", 363, 224, &DialogUnits::sizeToUnitsY},
        {"a position beyond any screen stops at the range", INT_MAX, INT_MAX, &DialogUnits::toPixelsX},
        {"and below it", INT_MIN, INT_MIN, &DialogUnits::toPixelsY},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ((units.*row.convert)(row.value), row.expected);
    }
    EXPECT_EQ(averageCharWidth(311), 6); // 5.98 rounds to 6
    EXPECT_EQ(averageCharWidth(285), 5); // 5.48 rounds to 5
}

} // namespace
} // namespace varnel::ui
