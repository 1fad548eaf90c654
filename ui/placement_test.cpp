#include "ui/placement.hpp"

#include "platform/settings_file/profile.hpp"
#include "tests/support/temp_dir.hpp"
#include "ui/dialog_units.hpp"

#include <gtest/gtest.h>

#include <array>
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
        return {units, {m_x, m_y, m_w + 2, m_h + 21}, m_w, m_h, {}, {0, 0, 1280, 1024}};
    }
    void moveFrame(int x, int y) override
    {
        m_x = x, m_y = y;
        ++positionChanges;
    }
    bool isMaximized() const override { return maximized; }
    void setMaximized(bool on) override { maximized = on; }
    bool isMinimized() const override { return minimized; }

    DialogUnits units{4, 8};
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

// A window that is already maximized is not moved, but the stored "No" still switches maximizing
// off.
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

// The other section must survive unchanged, with [Main] added after it, and a negative place must
// be written with its sign.
TEST_F(PlacementTest, SaveWritesFiveKeysMaximizeFirst)
{
    writeIni("[Files]\r\nF1=a\r\n");
    window.m_x = -3;
    saveWindowPlacement(settings, window);
    EXPECT_EQ(
        ini(), "[Files]\r\nF1=a\r\n[Main]\r\nMaximize=No\r\nXPosit=-3\r\nYPosit=80\r\nWidth=415\r\nHeight=224\r\n");
}

// Expecting maximized to be false afterwards pins down that saving takes the window out of that
// state in order to read its restored place.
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
    // The second screen lies left of the first, so its centred frames have negative x values and
    // the rounding is tried on both sides of zero.
    const std::vector<ScreenArea> screens = {{0, 0, 3840, 2160}, {-1280, 0, 1280, 1024}};
    // The smallest font, 4 by 8, makes a dialog unit exactly one pixel both ways, the least at
    // which whole units survive the trip through pixels.
    for (int charWidth = 4; charWidth <= 24; ++charWidth) {
        for (int charHeight = 8; charHeight <= 48; charHeight += 3) {
            SCOPED_TRACE(std::to_string(charWidth) + " x " + std::to_string(charHeight));
            const DialogUnits units(charWidth, charHeight);
            for (const ScreenArea& screen : screens) {
                const int frameWidth = units.toPixelsX(415) + 2, frameHeight = units.toPixelsY(224) + 21;
                const ScreenArea centred = centredFrame(units, screen, frameWidth, frameHeight);
                // Within half a unit and a pixel of the exact centre.
                EXPECT_LE(std::abs(2 * (centred.x - screen.x) + frameWidth - screen.width), charWidth / 4.0 + 2);
                // Both sides are doubled to avoid halves: a vertical unit is charHeight / 8
                // pixels, so half a unit doubled is charHeight / 8 again, and the one pixel
                // becomes 2.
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
    // One unit is 1.5 pixels across and 1.625 down, so x 60 gives 90 and y 50 gives 81.25, rounded
    // to 81. Halves round away from zero: -1 across is -1.5 and becomes -2.
    const DialogUnits units(6, 13);
    const std::vector<ScreenArea> screens = {{0, 0, 1280, 1024}};
    struct Row {
        const char* name;
        int x, y;
        int expectedX, expectedY;
    };
    // The frame is 625 by 385, so at -75, -33 part of it still shows and it stays. At y -400 it
    // would stand at -650 and end at -265, wholly above, so it moves down to 0; the one off to the
    // right moves until its right edge meets the screen's.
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

// A move that ends between two units' pixels settles on the nearer one,
// once; one that ends on a unit's pixel, or a maximized or minimized
// window, is left as it is.
TEST_F(PlacementTest, AMovedWindowSettlesOnTheNearestWholeUnit)
{
    struct Row {
        const char* name;
        int x, y;
        bool maximized, minimized;
        std::optional<std::array<int, 2>> settled; // nullopt: left as it is
    };
    // 1.5 pixels a unit each way.
    const Row rows[] = {
        {"between units", 101, 100, false, false, std::array<int, 2>{101, 101}},
        {"on whole units", 101, 101, false, false, std::nullopt},
        {"negative, between units", -1, -31, false, false, std::array<int, 2>{-2, -32}},
        {"maximized", 101, 100, true, false, std::nullopt},
        {"minimized", 101, 100, false, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FakeWindow moved;
        moved.units = DialogUnits(6, 12);
        moved.m_x = row.x, moved.m_y = row.y;
        moved.maximized = row.maximized, moved.minimized = row.minimized;
        EXPECT_EQ(settleMovedWindow(moved), row.settled.has_value());
        EXPECT_EQ(moved.positionChanges, row.settled ? 1 : 0);
        EXPECT_EQ((std::array<int, 2>{moved.m_x, moved.m_y}), row.settled.value_or(std::array<int, 2>{row.x, row.y}));
        EXPECT_FALSE(settleMovedWindow(moved)); // settled for good
    }
}

// Fonts of the window at each scale: whole pixels per four horizontal and
// per eight vertical units, around what each resolution gives.
struct FontAtScale {
    const char* name;
    int charWidthFrom, charWidthTo;
    int charHeightFrom, charHeightTo;
};
const FontAtScale fontsAtScales[] = {
    {"scale 1, 96 dpi", 4, 8, 10, 15},
    {"scale 1.5, 144 dpi", 7, 11, 16, 22},
    {"scale 2, 192 dpi", 10, 14, 22, 29},
    {"scale 3, 288 dpi", 16, 20, 34, 42},
};

// Over every pixel of a screen range, at every scale: where a move ends, the
// window settles within half a unit, on a place that saving rounds to the
// same units as the place the move left (saving rounds as ever) and that
// restoring those units gives back to the pixel; a settled place stays put.
TEST(FramePlaceTest, EveryPixelSettlesWhereSaveAndRestoreAgree)
{
    for (const FontAtScale& font : fontsAtScales) {
        for (int charWidth = font.charWidthFrom; charWidth <= font.charWidthTo; ++charWidth) {
            for (int charHeight = font.charHeightFrom; charHeight <= font.charHeightTo; ++charHeight) {
                SCOPED_TRACE(
                    std::string(font.name) + ": " + std::to_string(charWidth) + " x " + std::to_string(charHeight));
                const DialogUnits units(charWidth, charHeight);
                int failures = 0;
                for (int pixel = -2000; pixel <= 4000 && failures < 5; ++pixel) {
                    const ScreenArea settled = settledFrame(units, {pixel, pixel, 600, 400});
                    const int savedX = units.positionToUnitsX(settled.x), savedY = units.positionToUnitsY(settled.y);
                    const ScreenArea again = settledFrame(units, settled);
                    // Half a unit and the pixel's own rounding.
                    const bool ok = 8 * std::abs(settled.x - pixel) <= charWidth + 4
                        && 16 * std::abs(settled.y - pixel) <= charHeight + 8 && savedX == units.positionToUnitsX(pixel)
                        && savedY == units.positionToUnitsY(pixel) && units.toPixelsX(savedX) == settled.x
                        && units.toPixelsY(savedY) == settled.y && again.x == settled.x && again.y == settled.y
                        && settled.width == 600 && settled.height == 400;
                    if (!ok) {
                        ++failures;
                        ADD_FAILURE() << "pixel " << pixel << " settles at " << settled.x << ", " << settled.y;
                    }
                }
            }
        }
    }
}

// Why a move must settle: with units wider than a pixel, no restore of whole
// units can give back every pixel a window can be left at. Within any four
// horizontal units there are more pixels than places of whole units, so the
// rounded place saved for some pixel reopens the window on another.
TEST(FramePlaceTest, WholeUnitsCannotNameEveryPixel)
{
    for (const FontAtScale& font : fontsAtScales) {
        SCOPED_TRACE(font.name);
        const DialogUnits units(font.charWidthTo, font.charHeightTo);
        int reopenedElsewhere = 0;
        for (int pixel = 0; pixel < font.charWidthTo; ++pixel)
            reopenedElsewhere += units.toPixelsX(units.positionToUnitsX(pixel)) != pixel;
        EXPECT_EQ(reopenedElsewhere, font.charWidthTo - 4);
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
    // Across, a unit is 1.25 pixels: 415 gives 518.75, so 519. Back from pixels, a position goes
    // to the nearest unit (6 / 1.25 = 4.8, so 5), but a size goes up (518 / 1.25 = 414.4, so 415)
    // so that the units cover all its pixels.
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
