// The system clock gives the local date and time, and the UTC ones, as the C
// runtime sees them.
#include "platform/clock.hpp"

#include <gtest/gtest.h>

#include <ctime>

namespace varnel::platform {
namespace {

TEST(SystemClockContract, GivesTheLocalDateAndTimeOfTheMoment)
{
    // Read between two readings of the C runtime's clock in the same second,
    // so a second's turn cannot tell them apart.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const LocalDateTime now = SystemClock().now();
        const std::time_t after = std::time(nullptr);
        if (before != after)
            continue;
        const std::tm local = *std::localtime(&before);
        EXPECT_EQ(now.year, local.tm_year + 1900);
        EXPECT_EQ(now.month, local.tm_mon + 1);
        EXPECT_EQ(now.day, local.tm_mday);
        EXPECT_EQ(now.hour, local.tm_hour);
        EXPECT_EQ(now.minute, local.tm_min);
        EXPECT_EQ(now.second, local.tm_sec);
        return;
    }
    FAIL() << "the second turned at every reading";
}

TEST(SystemClockContract, GivesTheUtcDateAndTimeOfTheMoment)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const UtcDateTime now = SystemClock().utcNow();
        const std::time_t after = std::time(nullptr);
        if (before != after)
            continue;
        const std::tm utc = *std::gmtime(&before);
        EXPECT_EQ(now.year, utc.tm_year + 1900);
        EXPECT_EQ(now.month, utc.tm_mon + 1);
        EXPECT_EQ(now.day, utc.tm_mday);
        EXPECT_EQ(now.hour, utc.tm_hour);
        EXPECT_EQ(now.minute, utc.tm_min);
        EXPECT_EQ(now.second, utc.tm_sec);
        return;
    }
    FAIL() << "the second turned at every reading";
}

} // namespace
} // namespace varnel::platform
