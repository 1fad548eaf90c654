/*
 * Checks the pictures in both directions with tables of named rows: value to text, text cut to a
 * width, and typed text to value. The loops trace the row's name and use EXPECT_EQ, so a failure
 * tells which case broke and the remaining rows still run. Both number tables test the edge of
 * width 13, where 9,999,999,999 just fits and its negative does not.
 */
#include "ui/pictures.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace varnel::ui {
namespace {

TEST(PicturesTest, NumberPicture)
{
    struct Row {
        const char* name;
        std::int64_t value;
        int width;
        std::string text;
    };
    // The last row needs the unsigned magnitude, as the most negative value has no positive
    // counterpart in 64 signed bits; its 26 positions fit the 30 given.
    const std::vector<Row> rows = {
        {"zero", 0, 13, "0"},
        {"groups of three", 1234567, 13, "1,234,567"},
        {"exact group", 100000, 13, "100,000"},
        {"negative", -1234, 13, "-1,234"},
        {"below a thousand", 999, 3, "999"},
        {"fills the width", 9999999999, 13, "9,999,999,999"},
        {"too wide for its picture", -9999999999, 13, "#############"},
        {"too wide for three", 1000, 3, "###"},
        {"most negative", std::numeric_limits<std::int64_t>::min(), 30, "-9,223,372,036,854,775,808"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(numberPicture(row.value, row.width), row.text);
    }
}

TEST(PicturesTest, TextPictureCuts)
{
    EXPECT_EQ(textPicture("2.7", 2), "2.");
    EXPECT_EQ(textPicture("15", 2), "15");
    EXPECT_EQ(textPicture("", 2), "");
}

TEST(PicturesTest, TextPictureShowsWholeUtf8Characters)
{
    struct Row {
        const char* name;
        std::string text;
        int width;
        std::string shown;
    };
    const std::string a99(99, 'a');
    // The accented letter takes two bytes, so 100 characters can be 101 bytes, while a99 with a
    // lone \xC3 is 100 bytes but only 99 whole characters.
    const std::vector<Row> rows = {
        {"counts characters, not bytes", "\xC3\xA9t\xC3\xA9", 2, "\xC3\xA9t"},
        {"a name that fills its field", a99 + "\xC3\xA9", 100, a99 + "\xC3\xA9"},
        {"a name cut inside a character in storage", a99 + "\xC3", 100, a99},
        {"a three-byte character cut in storage", std::string(98, 'a') + "\xE2\x82", 100, std::string(98, 'a')},
        {"bytes that are no UTF-8 stay", "\xE9t\xE9x", 10, "\xE9t\xE9x"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // The UTF-8 length function is passed explicitly, so the result does not depend on the
        // default one.
        EXPECT_EQ(textPicture(row.text, row.width, platform::utf8CharacterLength), row.shown);
    }
}

TEST(PicturesTest, ReadingTypedNumbers)
{
    struct Row {
        const char* name;
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The last two rows fail at different checks: -9999999999 parses but renders too wide, while
    // the huge number stops at the overflow bound inside the loop.
    const std::vector<Row> rows = {
        {"plain", "5000", 5000},
        {"with commas", "5,000", 5000},
        {"blanks around", "  12 ", 12},
        {"empty is zero", "", 0},
        {"negative", "-42", -42},
        {"letters", "12a", std::nullopt},
        {"plus sign", "+5", std::nullopt},
        {"inner blank", "1 2", std::nullopt},
        {"lone minus", "-", std::nullopt},
        {"trailing comma", "5,", std::nullopt},
        {"decimal point", "1.5", std::nullopt},
        {"widest that fits", "9999999999", 9999999999},
        {"too many positions", "-9999999999", std::nullopt},
        {"huge", "99999999999999999999999", std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(readNumberPicture(row.text, 13), row.value);
    }
}

} // namespace
} // namespace varnel::ui
