// Dated names count calendar days across month, year and leap-day ends.
#include "pass/calendar.hpp"

#include <gtest/gtest.h>

namespace varnel::pass {
namespace {

TEST(CalendarTest, DaysBeforeCrossMonthYearAndLeapDayEnds)
{
    struct Row {
        const char* name;
        CalendarDate today;
        int days;
        const char* expected;
    };
    // Each step back is small but crosses a different kind of boundary. 1900 divides by 100 but
    // not by 400, so 1 March follows 28 February; 2000 divides by 400 and keeps its 29th.
    const Row rows[] = {
        {"leap day", {2004, 3, 1}, 1, "20040229"},
        {"across the year end", {2005, 1, 2}, 3, "20041230"},
        {"no leap day in 2005", {2005, 3, 1}, 1, "20050228"},
        {"century not a leap year", {1900, 3, 1}, 1, "19000228"},
        {"400th year is one", {2000, 3, 1}, 1, "20000229"},
        {"31 December", {2004, 12, 31}, 3, "20041228"},
        {"first of a month", {2004, 5, 1}, 2, "20040429"},
        {"first of a month after 31 days", {2004, 8, 1}, 1, "20040731"},
        {"first of January", {2010, 1, 1}, 1, "20091231"},
        {"within a month", {2004, 9, 13}, 3, "20040910"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Comparing the formatted text makes a failed row readable, but it also means a formatting
        // error shows up here.
        EXPECT_EQ(eightDigitDate(daysBefore(row.today, row.days)), row.expected);
    }
}

TEST(CalendarTest, EightDigitsKeepLeadingZeros)
{
    EXPECT_EQ(eightDigitDate({2004, 2, 9}), "20040209");
    // 9990101 has seven digits, so the first place must come from the padding.
    EXPECT_EQ(eightDigitDate({999, 1, 1}), "09990101");
}

} // namespace
} // namespace varnel::pass
