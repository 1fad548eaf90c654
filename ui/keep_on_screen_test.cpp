/*
 * Checks where a saved window frame ends up for different sets of screens. The table uses a single
 * frame size, 630 x 352, so the expected places follow from the screen edges: on the 1280 x 1024
 * screen the last wholly visible place is x = 1280 - 630 = 650, y = 1024 - 352 = 672. Separate
 * tests cover a frame larger than its screen and an empty list of screens.
 */
#include "ui/keep_on_screen.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace varnel::ui {
namespace {

// A frame that any screen shows, if only by one pixel, stays where it was
// saved; one that no screen shows is brought wholly onto the nearest.
TEST(KeepOnScreenTest, OnlyAPlaceThatNoScreenShowsIsMoved)
{
    // A 1280 x 1024 screen with a 1920 x 1080 one to its left.
    const std::vector<ScreenArea> single = {{0, 0, 1280, 1024}};
    const std::vector<ScreenArea> pair = {{0, 0, 1280, 1024}, {-1920, 0, 1920, 1080}};
    struct Row {
        std::string name;
        // A reference, so single and pair have to outlive the rows.
        const std::vector<ScreenArea>& screens;
        int x, y;
        int expectedX, expectedY;
    };
    // Watch the limits: at x = -629 the frame's right edge is 1 and one column shows, while at
    // -630 it is 0, which merely touches the screen, so the frame is moved.
    const std::vector<Row> rows = {
        {"on the screen", single, 90, 75, 90, 75},
        {"at its bottom-right corner", single, 650, 672, 650, 672},
        {"one pixel past its right edge", single, 651, 100, 651, 100},
        {"partly off the top-left corner", single, -75, -33, -75, -33},
        {"half above the top", single, 90, -176, 90, -176},
        {"one pixel column left on the screen", single, -629, 100, -629, 100},
        {"one pixel row left on the screen", single, 90, 1023, 90, 1023},
        {"just wholly off the left edge", single, -630, 100, 0, 100},
        {"just wholly below the bottom", single, 90, 1024, 90, 672},
        {"far to the right (another machine's display)", single, 32768, 75, 650, 75},
        {"end of the 32-bit range", single, INT_MAX, INT_MAX, 650, 672},
        {"start of the 32-bit range", single, INT_MIN, INT_MIN, 0, 0},
        {"on the screen to the left", pair, -1500, 100, -1500, 100},
        {"across both screens", pair, -300, 100, -300, 100},
        {"partly below the left screen's bottom", pair, -1500, 900, -1500, 900},
        {"far below both: the nearest", pair, -1700, 5000, -1700, 728},
        {"far right of both: the right one", pair, 9000, 100, 650, 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ScreenArea placed = keepOnScreen({row.x, row.y, 630, 352}, row.screens);
        EXPECT_EQ(placed.x, row.expectedX);
        EXPECT_EQ(placed.y, row.expectedY);
        EXPECT_EQ(placed.width, 630);
        EXPECT_EQ(placed.height, 352);
    }
}

TEST(KeepOnScreenTest, AFrameLargerThanTheScreenKeepsItsTopLeftCornerOnIt)
{
    // The rightmost start that fits would be 640 - 800 = -160, left of the screen, so the screen's
    // own edge 0 wins; for y it is 480 - 600 = -120.
    const ScreenArea placed = keepOnScreen({5000, 4000, 800, 600}, {{0, 0, 640, 480}});
    EXPECT_EQ(placed.x, 0);
    EXPECT_EQ(placed.y, 0);
}

TEST(KeepOnScreenTest, NoScreensKeepThePlace)
{
    const ScreenArea placed = keepOnScreen({-5000, 7000, 630, 352}, {});
    EXPECT_EQ(placed.x, -5000);
    EXPECT_EQ(placed.y, 7000);
}

} // namespace
} // namespace varnel::ui
