// What a dated definition's keys ask for: the day of its age by local or UTC
// days, its name form, and which names of its folder are its older files.
#include "pass/dated_family.hpp"
#include "tests/support/set_clock.hpp"

#include <gtest/gtest.h>

namespace varnel::pass {
namespace {

settings::DatedFamily keys(std::optional<std::int64_t> age, const char* pattern = "%Y%m%d.log",
    const char* allOlder = "", const char* utcDays = "")
{
    settings::DatedFamily dated;
    dated.age = age;
    dated.pattern.store(pattern);
    dated.allOlder.store(allOlder);
    dated.utcDays.store(utcDays);
    return dated;
}

TEST(DatedFamilyTest, TheAgesDayCountsCalendarDaysInLocalTimeOrInUtc)
{
    struct Row {
        const char* name;
        platform::LocalDateTime local;
        platform::UtcDateTime utc;
        std::int64_t style;
        std::optional<std::int64_t> age;
        const char* utcDays;
        CalendarDate day;
    };
    const Row rows[] = {
        {"the style's day without an age", {2004, 3, 1, 12, 0, 0}, {2004, 3, 1, 12, 0, 0}, 1, {}, "", {2004, 2, 29}},
        {"an age in place of the style's", {2027, 1, 4, 12, 0, 0}, {2027, 1, 4, 12, 0, 0}, 1, 30, "", {2026, 12, 5}},
        {"an age of ten years", {2027, 1, 4, 12, 0, 0}, {2027, 1, 4, 12, 0, 0}, 3, 3650, "", {2017, 1, 6}},
        {"across a leap day", {2024, 3, 30, 8, 0, 0}, {2024, 3, 30, 8, 0, 0}, 1, 30, "", {2024, 2, 29}},
        {"across a year end", {2027, 1, 15, 8, 0, 0}, {2027, 1, 15, 8, 0, 0}, 2, 20, "", {2026, 12, 26}},
        // Berlin just after local midnight is still yesterday in UTC.
        {"local days after local midnight", {2027, 1, 1, 0, 30, 0}, {2026, 12, 31, 23, 30, 0}, 1, {}, "",
            {2026, 12, 31}},
        {"UTC days before UTC midnight", {2027, 1, 1, 0, 30, 0}, {2026, 12, 31, 23, 30, 0}, 1, {}, "1", {2026, 12, 30}},
        // New York's evening is already tomorrow in UTC.
        {"UTC days after UTC midnight", {2026, 3, 31, 20, 30, 0}, {2026, 4, 1, 0, 30, 0}, 1, 1, "1", {2026, 3, 31}},
        {"local days before local midnight", {2026, 3, 31, 20, 30, 0}, {2026, 4, 1, 0, 30, 0}, 1, 1, "0",
            {2026, 3, 30}},
        // The night daylight saving begins or ends has 23 or 25 hours; the
        // day before it is still one calendar day back.
        {"the day daylight saving begins", {2026, 3, 29, 3, 30, 0}, {2026, 3, 29, 1, 30, 0}, 1, {}, "", {2026, 3, 28}},
        {"the day after daylight saving ends", {2026, 10, 26, 0, 30, 0}, {2026, 10, 25, 23, 30, 0}, 1, 1, "",
            {2026, 10, 25}},
        {"UTC days across the day daylight saving ends", {2026, 10, 26, 0, 30, 0}, {2026, 10, 25, 23, 30, 0}, 1, 1, "1",
            {2026, 10, 24}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const test::SetClock clock(row.local, row.utc);
        const auto plan = planDatedFamily(2, row.style, keys(row.age, "%Y%m%d.log", "", row.utcDays), clock);
        ASSERT_TRUE(plan.ok()) << plan.error().reason;
        EXPECT_EQ(plan->day, row.day);
        EXPECT_FALSE(plan->allOlder);
    }
}

TEST(DatedFamilyTest, KeysThatCannotBeFollowedAreRefusedNamingTheKey)
{
    struct Row {
        const char* name;
        settings::DatedFamily keys;
        const char* reason;
    };
    settings::DatedFamily cut = keys({});
    cut.patternWasCut = true;
    const Row rows[] = {
        {"age 0", keys(0), "D4 in [Dated] is 0: an age is 1 to 3650 days"},
        {"negative age", keys(-1), "D4 in [Dated] is -1: an age is 1 to 3650 days"},
        {"age beyond ten years", keys(3651), "D4 in [Dated] is 3651: an age is 1 to 3650 days"},
        {"age far beyond", keys(5000000000), "D4 in [Dated] is 5000000000: an age is 1 to 3650 days"},
        {"pattern without a day", keys({}, "%Y%m.log"), "P4=%Y%m.log in [Dated] has no day (%d)"},
        {"empty pattern", keys({}, ""), "P4= in [Dated] has no day (%d)"},
        {"cut pattern", cut, "P4 in [Dated] is longer than 100 characters"},
        {"all older neither 0 nor 1", keys({}, "%Y%m%d.log", "yes"), "A4=yes in [Dated] is neither 0 nor 1"},
        {"UTC days neither 0 nor 1", keys({}, "%Y%m%d.log", "1", "2"), "U4=2 in [Dated] is neither 0 nor 1"},
    };
    const test::SetClock clock;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto plan = planDatedFamily(4, 1, row.keys, clock);
        ASSERT_FALSE(plan.ok());
        EXPECT_EQ(plan.error().reason, row.reason);
    }
    EXPECT_TRUE(planDatedFamily(4, 1, keys(1), clock).ok());
    EXPECT_TRUE(planDatedFamily(4, 1, keys(3650, "%y%m%d.log", "1", "1"), clock)->allOlder);
}

TEST(DatedFamilyTest, TheFolderEndsAtTheLastSeparatorOfEitherKind)
{
    struct Row {
        const char* name;
        FamilyFolder folder;
    };
    const Row rows[] = {
        {"C:\\inetpub\\logs\\LogFiles\\W3SVC1\\u_ex",
            {"C:\\inetpub\\logs\\LogFiles\\W3SVC1", "C:\\inetpub\\logs\\LogFiles\\W3SVC1\\", "u_ex"}},
        {"/var/log/app/app-", {"/var/log/app", "/var/log/app/", "app-"}},
        {"logs\\old/app.log.", {"logs\\old", "logs\\old/", "app.log."}},
        {"u_ex", {"", "", "u_ex"}},
        {"", {"", "", ""}},
        {"logs\\", {"logs", "logs\\", ""}},
        {"/app-", {"/", "/", "app-"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const FamilyFolder folder = familyFolder(row.name);
        EXPECT_EQ(folder.folder, row.folder.folder);
        EXPECT_EQ(folder.folderPrefix, row.folder.folderPrefix);
        EXPECT_EQ(folder.namePrefix, row.folder.namePrefix);
    }
}

TEST(DatedFamilyTest, OlderNamesAreExactMatchesDatedBeforeTheDayOldestFirst)
{
    const std::vector<std::string> listing = {"u_ex261205.log", "u_ex261204.log", "u_ex261206.log", "u_ex251231.log",
        "u_ex261221.log.bak", "u_ex2612.log", "u_ex260229.log", "u_ex240229.log", "U_EX261101.log", "ex261101.log",
        "u_ex261101.log.gz", "xu_ex261101.log", "u_ex261101", "u_ex991231.log", "u_ex", "folder", "u_ex-261101.log"};
    const DatedPattern pattern = *DatedPattern::parse("%y%m%d.log");
    EXPECT_EQ(olderFamilyNames(listing, "u_ex", pattern, {2026, 12, 5}),
        (std::vector<std::string>{"u_ex240229.log", "u_ex251231.log", "u_ex261204.log"}));
    EXPECT_EQ(olderFamilyNames(listing, "u_ex", pattern, {2024, 2, 29}), std::vector<std::string>{});
    EXPECT_EQ(olderFamilyNames(listing, "ex", pattern, {2030, 1, 1}), std::vector<std::string>{"ex261101.log"});
}

TEST(DatedFamilyTest, FamiliesSharingAFolderKeepToTheirOwnNames)
{
    const std::vector<std::string> listing = {"app-2026-12-01.log", "app.log.2026-12-01", "app-2026-12-01",
        "app.log.2026-12-01.log", "app.log", "app-2026-12-01.log.1"};
    const DatedPattern iso = *DatedPattern::parse("%Y-%m-%d.log");
    const DatedPattern python = *DatedPattern::parse("%Y-%m-%d");
    EXPECT_EQ(olderFamilyNames(listing, "app-", iso, {2027, 1, 1}), std::vector<std::string>{"app-2026-12-01.log"});
    EXPECT_EQ(
        olderFamilyNames(listing, "app.log.", python, {2027, 1, 1}), std::vector<std::string>{"app.log.2026-12-01"});
}

} // namespace
} // namespace varnel::pass
