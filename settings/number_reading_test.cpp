/*
 * Pins down both number readings and the stricter as-written check with tables of short texts and
 * expected results. The real-number table also puts each text through numberInUseAccepted and,
 * when accepted, passBound, so one row ties a reading to its acceptance and its bound. Each loop
 * names its row through SCOPED_TRACE, so a failure points to the text that caused it.
 */
#include "settings/number_reading.hpp"
#include "settings/settings.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace varnel::settings {
namespace {

struct WholeCase {
    const char* name;
    // A view carries its own length, so the NUL row can reach past the NUL with the sv suffix. Its
    // literal is split because "\0" followed directly by 34 would be read as one octal escape.
    std::string_view text;
    std::int64_t expected;
};

TEST(WholeNumberReading, ReadsAsTheSettingsDefine)
{
    using std::string_view_literals::operator""sv;
    // "2e3" gives 2 but "1.5e3" gives 1500, since an exponent counts only after a point. In
    // "1.5e+3" the plus ends the number with the exponent still 0, which leaves 1. "1500.0e-3"
    // becomes 1.5 and is then cut to 1.
    const WholeCase cases[] = {
        {"plain", "100000", 100000},
        {"two leading blanks", "  250", 250},
        {"negative", "-5", -5},
        {"plus sign gives zero", "+5", 0},
        {"trailing word", "5000 bytes", 5000},
        {"comma ends", "5,000", 5},
        {"fraction truncated", "1.9", 1},
        {"negative fraction toward zero", "-1.9", -1},
        {"exponent after point", "1.5e3", 1500},
        {"exponent without point ends", "2e3", 2},
        {"empty", "", 0},
        {"letters", "abc", 0},
        {"tab ends at once", "\t7", 0},
        {"upper-case exponent", "2.5E2", 250},
        {"negative exponent", "1500.0e-3", 1},
        {"exponent plus sign is not taken", "1.5e+3", 1},
        {"exponent without digits", "7.e", 7},
        {"lone minus", "-", 0},
        {"leading zeros are decimal", "010", 10},
        {"beyond 32 bits", "5000000000", 5000000000},
        {"64-bit maximum", "9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"64-bit minimum", "-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"saturates high", "99999999999999999999999", std::numeric_limits<std::int64_t>::max()},
        {"saturates low", "-99999999999999999999999", std::numeric_limits<std::int64_t>::min()},
        {"huge exponent saturates", "1.0e999999999999", std::numeric_limits<std::int64_t>::max()},
        {"many leading zeros", "0000000000000000000000000042", 42},
        {"NUL ends",
            "12\0"
            "34"sv,
            12},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wholeNumberReading(row.text), row.expected);
    }
}

struct RealCase {
    const char* name;
    std::string_view text;
    double reading;
    // Acceptance looks at the reading with its fraction: 15.5 is refused, though cutting the
    // fraction would give 15.
    bool accepted;
    // Compared only in accepted rows, so the number in a refused row has no effect. Fractions are
    // dropped, 3.9 giving 3, and -2 gives 0.
    int passBound;
};

TEST(RealNumberReading, ReadingCheckAndPassBound)
{
    const double inf = std::numeric_limits<double>::infinity();
    // The cases hold views, so this text needs storage that outlives them. Its value, 10 to the
    // 400th, is past the largest double, about 1.8e308, and so reads as infinity without any
    // exponent.
    static const std::string hugeWithoutExponent = "1" + std::string(400, '0');
    const RealCase cases[] = {
        {"three", "3", 3, true, 3},
        {"fraction kept", "3.9", 3.9, true, 3},
        {"plus sign", "+3", 3, true, 3},
        {"negative", "-2", -2, true, 0},
        {"exponent", "1e1", 10, true, 10},
        {"empty", "", 0, true, 0},
        {"fifteen", "15", 15, true, 15},
        {"fifteen point zero", "15.0", 15, true, 15},
        {"fifteen and a half refused", "15.5", 15.5, false, 15},
        {"sixteen refused", "16", 16, false, 15},
        {"two e one refused", "2e1", 20, false, 15},
        {"zero", "0", 0, true, 0},
        {"not a number", "abc", 0, true, 0},
        {"leading white space of any kind", " \t\n 2", 2, true, 2},
        {"two point seven", "2.7", 2.7, true, 2},
        {"point five", ".5", 0.5, true, 0},
        {"exponent without digits is not taken", "4e", 4, true, 4},
        {"exponent with sign", "150e-1", 15, true, 15},
        {"trailing text", "7 files", 7, true, 7},
        {"too large", "1e400", inf, false, 15},
        {"too small", "1e-400", 0, true, 0},
        {"too large without exponent", hugeWithoutExponent, inf, false, 15},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(realNumberReading(row.text), row.reading);
        const NumberInUseText number(row.text);
        EXPECT_EQ(numberInUseAccepted(number), row.accepted);
        if (row.accepted) {
            EXPECT_EQ(passBound(number), row.passBound);
        }
    }
}

TEST(WholeNumberAsWritten, OnlyPlainDigitsReadAsWritten)
{
    struct Row {
        const char* text;
        std::optional<std::int64_t> value;
    };
    // The tab row is refused because only spaces are stripped, which leaves the tab among the
    // digits. "-9223372036854775809" is one past the minimum: it saturates to a value ending in
    // 808, whose digits no longer match the text.
    const Row rows[] = {
        {"", 0},
        {"   ", 0},
        {"16384", 16384},
        {"  16384  ", 16384},
        {"-12", -12},
        {"007", 7},
        {"-0", 0},
        {"9223372036854775807", 9223372036854775807LL},
        {"10M", std::nullopt},
        {"16k", std::nullopt},
        {"16,384", std::nullopt},
        {"16 384", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"+5", std::nullopt},
        {"-", std::nullopt},
        {"0x10", std::nullopt},
        {"\t5", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-9223372036854775809", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(wholeNumberAsWritten(row.text), row.value);
    }
}

} // namespace
} // namespace varnel::settings
