#include "ui/colours.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace varnel::ui {
namespace {

TEST(ColoursTest, ContrastRatioAsTheGuidelinesDefineIt)
{
    EXPECT_NEAR(contrastRatio(white, Rgb{0, 0, 0}), 21.0, 1e-9);
    EXPECT_NEAR(contrastRatio(pureRed, white), 4.0, 0.01);
    EXPECT_NEAR(contrastRatio(pureRed, Rgb{0, 0, 0}), 5.25, 0.01);
    EXPECT_DOUBLE_EQ(contrastRatio(pureRed, white), contrastRatio(white, pureRed));
}

TEST(ColoursTest, RedTextReadsOnEveryBackground)
{
    struct Row {
        const char* name;
        Rgb background;
        bool pure; // a light background keeps the window's pure red
    };
    const std::vector<Row> rows = {
        {"white", white, true},
        {"Windows' 3-D face", {240, 240, 240}, true},
        {"a light desktop's button face", {239, 239, 239}, true},
        {"pale blue", {200, 220, 255}, true},
        {"a dark desktop's button face", {53, 53, 53}, false},
        {"a darker one", {30, 30, 30}, false},
        {"black", {0, 0, 0}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Rgb red = readableRed(row.background);
        if (!row.pure) {
            EXPECT_GE(contrastRatio(red, row.background), readableContrast);
        }
        EXPECT_EQ(red == pureRed, row.pure);
        EXPECT_EQ(red.green, red.blue) << "still a red, neither orange nor purple";
    }
}

TEST(ColoursTest, TheNearestRedThatReads)
{
    // One step nearer to pure red no longer reads.
    for (const Rgb background : {Rgb{53, 53, 53}, Rgb{30, 30, 30}}) {
        const Rgb red = readableRed(background);
        const Rgb nearer = red.green > 0 ? Rgb{255, red.green - 1, red.blue - 1} : Rgb{red.red + 1, 0, 0};
        EXPECT_LT(contrastRatio(nearer, background), readableContrast);
    }
}

TEST(ColoursTest, AMiddleGreyGetsTheRedOfMostContrast)
{
    const Rgb grey{118, 118, 118};
    const Rgb red = readableRed(grey);
    EXPECT_GE(contrastRatio(red, grey), contrastRatio(pureRed, grey));
}

} // namespace
} // namespace varnel::ui
