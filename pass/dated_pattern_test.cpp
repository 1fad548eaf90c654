// Name forms of daily logs: which patterns are taken, the name each gives a
// day, and which names are exactly of the form with a real calendar date.
#include "pass/dated_pattern.hpp"

#include <gtest/gtest.h>

namespace varnel::pass {
namespace {

DatedPattern parsed(std::string_view text)
{
    auto pattern = DatedPattern::parse(text);
    EXPECT_TRUE(pattern.ok()) << text << ": " << pattern.error().reason;
    return pattern.ok() ? *pattern : *DatedPattern::parse("%Y%m%d.log");
}

TEST(DatedPatternTest, PatternsThatAreNoneAreRefusedWithTheReason)
{
    struct Row {
        const char* pattern;
        const char* reason;
    };
    const Row rows[] = {
        {"", "has no day (%d)"},
        {"%Y%m.log", "has no day (%d)"},
        {"%Y%d.log", "has no month (%m)"},
        {"%m%d.log", "has no year (%Y or %y)"},
        {"%Y%m%d%d.log", "has a year, a month or a day more than once"},
        {"%Y%y%m%d", "has a year, a month or a day more than once"},
        {"%Y-%m-%d_%H.log", "has %H, which is none of %Y, %y, %m, %d and %%"},
        {"%Y%m%d.log%", "ends with a lone %"},
        {"%Y/%m%d.log", "names a folder: the family's files lie in the folder of its configured name"},
        {"..\\%Y%m%d.log", "names a folder: the family's files lie in the folder of its configured name"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        const auto pattern = DatedPattern::parse(row.pattern);
        ASSERT_FALSE(pattern.ok());
        EXPECT_EQ(pattern.error().reason, row.reason);
    }
}

TEST(DatedPatternTest, EachDayGetsItsNameInTheForm)
{
    struct Row {
        const char* pattern;
        CalendarDate date;
        const char* tail;
    };
    const Row rows[] = {
        {"%Y%m%d.log", {2004, 2, 29}, "20040229.log"},
        {"%y%m%d.log", {2026, 12, 21}, "261221.log"},
        {"%y%m%d.log", {2100, 1, 5}, "000105.log"},
        {"%Y-%m-%d.log", {2027, 1, 4}, "2027-01-04.log"},
        {"%Y-%m-%d", {999, 10, 1}, "0999-10-01"},
        {"_%d.%m.%Y_100%%.txt", {2026, 3, 9}, "_09.03.2026_100%.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pattern);
        EXPECT_EQ(parsed(row.pattern).nameTail(row.date), row.tail);
    }
}

TEST(DatedPatternTest, OnlyNamesExactlyOfTheFormWithARealDateHaveOne)
{
    struct Row {
        const char* name;
        const char* pattern;
        const char* tail;
        std::optional<CalendarDate> date;
    };
    const Row rows[] = {
        {"eight digits", "%Y%m%d.log", "20261221.log", CalendarDate{2026, 12, 21}},
        {"two-digit year is of 2000 to 2099", "%y%m%d.log", "261221.log", CalendarDate{2026, 12, 21}},
        {"year 00", "%y%m%d.log", "000101.log", CalendarDate{2000, 1, 1}},
        {"year 99", "%y%m%d.log", "991231.log", CalendarDate{2099, 12, 31}},
        {"leap day of a leap year", "%y%m%d.log", "240229.log", CalendarDate{2024, 2, 29}},
        {"leap day of 2000", "%Y%m%d.log", "20000229.log", CalendarDate{2000, 2, 29}},
        {"no leap day in 2026", "%y%m%d.log", "260229.log", std::nullopt},
        {"no leap day in 1900", "%Y%m%d.log", "19000229.log", std::nullopt},
        {"30 February", "%Y%m%d.log", "20240230.log", std::nullopt},
        {"31 April", "%Y-%m-%d.log", "2026-04-31.log", std::nullopt},
        {"31 December", "%Y-%m-%d.log", "2026-12-31.log", CalendarDate{2026, 12, 31}},
        {"month 13", "%Y%m%d.log", "20261301.log", std::nullopt},
        {"month 00", "%Y%m%d.log", "20260001.log", std::nullopt},
        {"day 00", "%Y%m%d.log", "20260100.log", std::nullopt},
        {"a backup beside it", "%y%m%d.log", "261221.log.bak", std::nullopt},
        {"a month's file", "%y%m%d.log", "2612.log", std::nullopt},
        {"one digit too few", "%y%m%d.log", "26122.log", std::nullopt},
        {"one digit too many", "%y%m%d.log", "2612210.log", std::nullopt},
        {"four-digit year where two are", "%y%m%d.log", "20261221.log", std::nullopt},
        {"sign in a field", "%Y-%m-%d.log", "2026-+1-01.log", std::nullopt},
        {"blank in a field", "%Y-%m-%d.log", "2026- 1-01.log", std::nullopt},
        {"other literal", "%Y-%m-%d.log", "2026_12_21.log", std::nullopt},
        {"literal's case counts", "%Y%m%d.log", "20261221.LOG", std::nullopt},
        {"suffix form", "%Y-%m-%d", "2026-12-21", CalendarDate{2026, 12, 21}},
        {"suffix form with more after", "%Y-%m-%d", "2026-12-21.gz", std::nullopt},
        {"percent literal", "%Y%m%d_%%", "20261221_%", CalendarDate{2026, 12, 21}},
        {"empty", "%Y%m%d.log", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(parsed(row.pattern).dateOf(row.tail), row.date);
    }
}

TEST(DatedPatternTest, EveryDayOfFourHundredYearsGoesToItsNameAndBack)
{
    const DatedPattern pattern = parsed("%Y-%m-%d.log");
    const DatedPattern iis = parsed("%y%m%d.log");
    CalendarDate date{2000, 1, 1};
    int days = 0;
    for (; date.year < 2400; date = daysBefore(date, -1), ++days) {
        ASSERT_EQ(pattern.dateOf(pattern.nameTail(date)), date);
        if (date.year < 2100) {
            ASSERT_EQ(iis.dateOf(iis.nameTail(date)), date);
        }
    }
    EXPECT_EQ(days, 146097); // the days of one Gregorian cycle: no day lost or named twice
}

} // namespace
} // namespace varnel::pass
