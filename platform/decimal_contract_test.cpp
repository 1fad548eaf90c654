// Decimal numbers read as the nearest double, exactly as std::from_chars
// reads them, and in no locale but "C".
#include "platform/decimal.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

namespace varnel::platform {
namespace {

// What the settings used to read with: std::from_chars, and infinity or 0
// where it tells that the number is out of range.
double fromCharsReading(std::string_view number, bool tooLarge)
{
    double value = 0.0;
    if (std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range)
        value = tooLarge ? std::numeric_limits<double>::infinity() : 0.0;
    return value;
}

TEST(DecimalContract, RoundsAsFromCharsAtTheEdges)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* number;
        double value;
    };
    const Row rows[] = {
        {"0", 0.0},
        {"15", 15.0},
        {"15.0", 15.0},
        {"15.", 15.0},
        {".5", 0.5},
        {"150e-1", 15.0},
        {"1E1", 10.0},
        {"1e+1", 10.0},
        // Beyond a double's precision: the nearest, ties to even.
        {"15.0000000000000001", 15.0},
        {"15.000000000000002", 15.000000000000002},
        {"9007199254740993", 9007199254740992.0},
        {"9007199254740995", 9007199254740996.0},
        {"1.00000000000000011102230246251565404236316680908203125", 1.0},
        {"1.00000000000000011102230246251565404236316680908203126", 1.0000000000000002},
        // The range's ends.
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
        {"1.7976931348623159e308", inf},
        {"1e400", inf},
        {"4.9406564584124654e-324", std::numeric_limits<double>::denorm_min()},
        {"2.2250738585072014e-308", std::numeric_limits<double>::min()},
        {"2e-324", 0.0},
        {"1e-400", 0.0},
        {"0e999999999999", 0.0},
        {"1e999999999999", inf},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        EXPECT_EQ(decimalValue(row.number), row.value);
    }
}

TEST(DecimalContract, AgreesWithFromCharsOnRandomNumbers)
{
    std::mt19937_64 random(20240601);
    const auto digits = [&](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        std::string number = digits(1 + random() % 25);
        if (random() % 2)
            number += "." + digits(random() % 25);
        long exponent = 0;
        if (random() % 2) {
            exponent = static_cast<long>(random() % 700) - 350;
            number += "e" + std::to_string(exponent);
        }
        SCOPED_TRACE(number);
        const bool tooLarge = number.find_first_not_of("0.") != std::string::npos && exponent > 0;
        EXPECT_EQ(decimalValue(number), fromCharsReading(number, tooLarge));
    }
}

TEST(DecimalContract, ReadsAPointWhateverTheLocale)
{
    // A toolkit sets the user's locale; German ones write a decimal comma.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    bool set = false;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252"})
        if (std::setlocale(LC_ALL, name)) {
            set = true;
            break;
        }
    if (!set)
        GTEST_SKIP() << "no locale with a decimal comma is installed";
    const double value = decimalValue("15.5");
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(value, 15.5);
}

} // namespace
} // namespace varnel::platform
