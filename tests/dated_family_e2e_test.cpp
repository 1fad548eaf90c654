// Families of daily logs as services write them, on either system: the real
// program on a folder of 400 days of files, by UTC days, and two families
// sharing one folder.
#include "tests/support/run_log_e2e.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

sys_days utcToday() { return floor<days>(system_clock::now()); }

// A date in a name form: "%y%m%d" for two-digit years, "%Y-%m-%d" with dashes.
std::string dateText(sys_days date, bool twoDigitYear, const char* separator)
{
    const year_month_day ymd{date};
    const int y = static_cast<int>(ymd.year());
    char text[32];
    std::snprintf(text, sizeof text, twoDigitYear ? "%02d%s%02u%s%02u" : "%04d%s%02u%s%02u", twoDigitYear ? y % 100 : y,
        separator, static_cast<unsigned>(ymd.month()), separator, static_cast<unsigned>(ymd.day()));
    return text;
}

// Where the machine's local date is another than UTC's at this hour, so
// counting local days would name other files (Linux: TZ; Windows under Wine
// keeps its own zone).
std::vector<std::string> environmentApartFromUtc()
{
    std::vector<std::string> environment = noDisplay;
    const auto hour = floor<hours>(system_clock::now() - utcToday()).count();
    environment.emplace_back(hour >= 12 ? "TZ=<+14>-14" : "TZ=<-12>12");
    return environment;
}

class DatedFamilyTest : public ProgramTest {
protected:
    // Runs `body` until the UTC day stays the same throughout, so a run
    // across UTC midnight is tried again rather than judged by the wrong day.
    template <typename Body> void onOneUtcDay(Body body)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const sys_days today = utcToday();
            fs::remove_all(dir / "logs");
            fs::remove(dir / "VARNEL.LOG");
            fs::create_directory(dir / "logs");
            const auto judge = body(today);
            if (utcToday() == today) {
                judge();
                return;
            }
        }
        FAIL() << "the UTC day turned at every attempt";
    }

    ProgramResult run(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{varnelProgram().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, dir.path(), environmentApartFromUtc());
    }
};

// 400 days of IIS logs, with days missing and days without a request: with
// an age of 30 UTC days every non-empty file of that day or before goes,
// each with its report line, and nothing else; the test switch loses
// nothing.
TEST_F(DatedFamilyTest, IisFolderKeepsThirtyUtcDays)
{
    const std::string settings
        = "[Files]\r\nF1=logs\\u_ex\r\nY1=1\r\n[Dated]\r\nD1=30\r\nP1=%y%m%d.log\r\nA1=1\r\nU1=1\r\n";
    for (const char* args : {"/A", "/T"}) {
        SCOPED_TRACE(args);
        const bool test = std::string(args) == "/T";
        onOneUtcDay([&](sys_days today) {
            writeFile(dir / "VARNEL.INI", settings);
            std::set<std::string> kept;
            std::string probedLine;
            std::string olderLines;
            const sys_days ageDay = today - days{30};
            for (int age = 400; age >= -1; --age) {
                const sys_days date = today - days{age};
                if (age % 7 == 3 && age != 30)
                    continue; // a day the machine was off
                const bool empty = age % 11 == 5;
                const std::string name = "u_ex" + dateText(date, true, "") + ".log";
                writeFile(dir / "logs" / name, empty ? "" : "#Software: IIS\r\n");
                const std::string line = std::string(1, empty || test ? ' ' : 'D') + " - File #1: logs\\" + name
                    + (empty ? " (0/0 bytes)" : " (16/0 bytes)") + "\r\n";
                if (date == ageDay)
                    probedLine = line;
                else if (date < ageDay)
                    olderLines += line;
                if (empty || test || date > ageDay)
                    kept.insert(name);
            }
            for (const char* name : {"u_ex261221.log.bak", "u_ex2612.log", "u_ex.log", "u_ex991301.log"}) {
                writeFile(dir / "logs" / name, "not of the family");
                kept.insert(name);
            }
            const ProgramResult result = run({args});
            return [=, this] {
                EXPECT_EQ(result.exitCode, 0);
                // A test run has its window to show, here without a display.
                EXPECT_EQ(result.standardError.find("Varnel: File"), std::string::npos) << result.standardError;
                EXPECT_EQ(reportLines(), probedLine + olderLines);
                std::set<std::string> left;
                for (const fs::directory_entry& entry : fs::directory_iterator(dir / "logs"))
                    left.insert(entry.path().filename().string());
                EXPECT_EQ(left, kept);
                EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings) << "the Dated section is only read";
            };
        });
    }
}

// Java's and Python's daily logs side by side, named after the same
// service: each family takes only its own files.
TEST_F(DatedFamilyTest, IsoDashAndPythonSuffixFamiliesInOneFolderKeepApart)
{
    const std::string settings
        = "[Number]\r\nNumber=2\r\n[Files]\r\nF1=logs\\app-\r\nY1=1\r\nF2=logs\\app.log.\r\nY2=1\r\n"
          "[Dated]\r\nD1=5\r\nP1=%Y-%m-%d.log\r\nA1=1\r\nU1=1\r\nD2=2\r\nP2=%Y-%m-%d\r\nA2=1\r\nU2=1\r\n";
    onOneUtcDay([&](sys_days today) {
        writeFile(dir / "VARNEL.INI", settings);
        const auto iso = [today](int age) { return "app-" + dateText(today - days{age}, false, "-") + ".log"; };
        const auto python = [today](int age) { return "app.log." + dateText(today - days{age}, false, "-"); };
        std::set<std::string> kept{"app.log", "app-current.log"};
        for (int age = 0; age <= 8; ++age)
            for (const std::string& name : {iso(age), python(age)})
                writeFile(dir / "logs" / name, "line\n");
        writeFile(dir / "logs" / "app.log", "live\n");
        writeFile(dir / "logs" / "app-current.log", "live\n");
        for (int age = 0; age <= 4; ++age)
            kept.insert(iso(age));
        for (int age = 0; age <= 1; ++age)
            kept.insert(python(age));
        const ProgramResult result = run({"/A"});
        return [=, this] {
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.standardError, "");
            std::string lines;
            for (int age : {5, 8, 7, 6})
                lines += "D - File #1: logs\\" + iso(age) + " (5/0 bytes)\r\n";
            for (int age : {2, 8, 7, 6, 5, 4, 3})
                lines += "D - File #2: logs\\" + python(age) + " (5/0 bytes)\r\n";
            EXPECT_EQ(reportLines(), lines);
            std::set<std::string> left;
            for (const fs::directory_entry& entry : fs::directory_iterator(dir / "logs"))
                left.insert(entry.path().filename().string());
            EXPECT_EQ(left, kept);
        };
    });
}

// What cannot be followed says so on standard error and touches nothing.
TEST_F(DatedFamilyTest, KeysThatCannotBeFollowedAndAMissingFolderTouchNothing)
{
    struct Row {
        const char* name;
        std::string dated;
        std::string configured;
        std::string error;
    };
    const Row rows[] = {
        {"age out of range", "D1=3651\r\nA1=1\r\n", "logs\\ex",
            "Varnel: File #1 is not handled: D1 in [Dated] is 3651: an age is 1 to 3650 days"},
        {"pattern without a day", "P1=%Y%m.log\r\nA1=1\r\n", "logs\\ex",
            "Varnel: File #1 is not handled: P1=%Y%m.log in [Dated] has no day (%d)"},
        {"pattern none of the forms", "P1=%Y%m%d-%H.log\r\n", "logs\\ex",
            "Varnel: File #1 is not handled: P1=%Y%m%d-%H.log in [Dated] has %H, which is none of %Y, %y, %m, %d "
            "and %%"},
        {"missing folder", "A1=1\r\n", "gone\\ex", "Varnel: File #1 is not handled: cannot list the folder gone: "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        onOneUtcDay([&](sys_days today) {
            const std::string settings = "[Files]\r\nF1=" + row.configured + "\r\nY1=1\r\n[Dated]\r\n" + row.dated;
            writeFile(dir / "VARNEL.INI", settings);
            std::vector<std::string> names;
            for (int age = 0; age <= 3; ++age) {
                names.push_back("ex" + eightDigits(today - days{age}) + ".log");
                writeFile(dir / "logs" / names.back(), "0123456789");
            }
            const ProgramResult result = run({"/A"});
            return [=, this] {
                EXPECT_EQ(result.exitCode, 0);
                EXPECT_TRUE(result.standardError.starts_with(row.error)) << result.standardError;
                EXPECT_EQ(reportLines(), "N - File #1: " + row.configured + " (0/0 bytes)\r\n");
                for (const std::string& name : names)
                    EXPECT_EQ(readFile(dir / "logs" / name), "0123456789") << name;
                EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
            };
        });
    }
}

} // namespace
} // namespace varnel::test
