#pragma once

// The close-and-reopen loop that both window views pass: the real program
// started again and again over one settings file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace varnel::test {

// Where one start's window stood, in the pixels of the screen, and the place
// its close saved, in dialog units.
struct StoodWindow {
    int x = 0, y = 0, width = 0, height = 0; // the whole frame
    int clientWidth = 0, clientHeight = 0;
    int savedX = 0, savedY = 0;
};

// Save and restore are exact inverses at every scale: from its first,
// centred start on, a window closed and started again stands on the same
// pixel and saves the same place, ten times over; and a place partly off the
// screen's top-left corner is kept as saved, start after start. `ratio`:
// pixels of the screen per pixel at 96 dots per inch.
inline void expectReopenedWhereItStood(const std::function<void(const std::string& main)>& writeMain,
    const std::function<StoodWindow()>& startAndClose, int screenWidth, int screenHeight, double ratio)
{
    writeMain("");
    const StoodWindow first = startAndClose();
    // The scale took effect: the designed 415 units are 5 to 7 pixels per
    // four units at 96 dots per inch, more in proportion above it.
    const double perUnitX = first.clientWidth / 415.0, perUnitY = first.clientHeight / 224.0;
    ASSERT_GT(perUnitX, 1.25 * ratio);
    ASSERT_LT(perUnitX, 1.75 * ratio);
    // Centred, the whole frame, to within a unit.
    EXPECT_LE(std::abs(first.x - (screenWidth - first.width) / 2), perUnitX + 1);
    EXPECT_LE(std::abs(first.y - (screenHeight - first.height) / 2), perUnitY + 1);
    for (int cycle = 1; cycle <= 10; ++cycle) {
        SCOPED_TRACE("reopened " + std::to_string(cycle) + " times");
        const StoodWindow again = startAndClose();
        ASSERT_EQ(again.x, first.x);
        ASSERT_EQ(again.y, first.y);
        ASSERT_EQ(again.savedX, first.savedX);
        ASSERT_EQ(again.savedY, first.savedY);
    }

    writeMain("[Main]\r\nMaximize=No\r\nXPosit=-1\r\nYPosit=-20\r\n");
    const StoodWindow corner = startAndClose();
    EXPECT_LT(corner.x, 0);
    EXPECT_LT(corner.y, 0);
    for (int cycle = 1; cycle <= 3; ++cycle) {
        SCOPED_TRACE("partly off the corner, reopened " + std::to_string(cycle) + " times");
        const StoodWindow again = startAndClose();
        ASSERT_EQ(again.x, corner.x);
        ASSERT_EQ(again.y, corner.y);
        ASSERT_EQ(again.savedX, -1);
        ASSERT_EQ(again.savedY, -20);
    }
}

// A pixel that a move in the tests leaves a window at.
struct MovedTo {
    const char* name;
    int x, y;
};

// Pixels where a window of any scale stands on a screen of 1280 x 1024:
// between units and on them, both ways, and partly off the top-left corner.
inline std::vector<MovedTo> movesOnAnyScreen()
{
    return {
        {"101, 100", 101, 100}, {"102, 101", 102, 101}, {"7, 9", 7, 9}, {"partly off the top-left corner", -37, -29}};
}

// After any move, a close and the next start stand on the same pixel: a
// move that ends between two units' pixels settles on the nearest place of
// whole units (within half a unit and a pixel of where it was left, and
// `slack` pixels more where the toolkit places the window in pixels of its
// own that are coarser than the screen's), that place is saved, and the next
// start opens the window there, to the pixel, and saves it again.
// `moveAndClose` starts the program, moves its window to the given pixel,
// waits until it stands still and closes it; `startAndClose` starts and
// closes it without a move.
inline void expectMovedWindowReopensWhereItWasLeft(const std::function<void(const std::string& main)>& writeMain,
    const std::function<StoodWindow(int x, int y)>& moveAndClose, const std::function<StoodWindow()>& startAndClose,
    const std::vector<MovedTo>& moves, double slack)
{
    for (const MovedTo& to : moves) {
        SCOPED_TRACE(std::string("moved to ") + to.name);
        writeMain("");
        const StoodWindow moved = moveAndClose(to.x, to.y);
        const double perUnitX = moved.clientWidth / 415.0, perUnitY = moved.clientHeight / 224.0;
        EXPECT_LE(std::abs(moved.x - to.x), perUnitX / 2 + 1 + slack);
        EXPECT_LE(std::abs(moved.y - to.y), perUnitY / 2 + 1 + slack);
        const StoodWindow reopened = startAndClose();
        EXPECT_EQ(reopened.x, moved.x);
        EXPECT_EQ(reopened.y, moved.y);
        EXPECT_EQ(reopened.savedX, moved.savedX);
        EXPECT_EQ(reopened.savedY, moved.savedY);
    }
}

} // namespace varnel::test
