#pragma once

#include "tests/support/e2e_environment.hpp"
#include "tests/support/lines.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace varnel::test {

// What the run log's header lines are replaced by for comparing: the date and
// time columns come from the machine's clock, so they are checked by pattern.
inline constexpr const char* maskedHeader = "#HEADER";
inline const std::string separator(69, '-');

// The run log with every well-formed header line replaced by maskedHeader.
inline std::string withHeadersMasked(const std::string& log)
{
    static const std::regex header(
        R"(# [ 123]\d/[01]\d/\d{4} - [012]\d:[0-5]\d:[0-5]\d     \(C=Created, D=Deleted, N=Not found, O=OK\)\r\n)");
    return std::regex_replace(log, header, std::string(maskedHeader) + "\r\n");
}

// The date the program saw, from the day/month/year columns of its header.
inline std::chrono::sys_days headerDate(const std::string& log)
{
    using namespace std::chrono;
    const auto number = [&](std::size_t at, std::size_t width) { return std::stoi(log.substr(at, width)); };
    return year{number(8, 4)} / month{static_cast<unsigned>(number(5, 2))} / day{static_cast<unsigned>(number(2, 2))};
}

// A date as the eight digits of a daily log's name.
inline std::string eightDigits(std::chrono::sys_days date)
{
    const std::chrono::year_month_day ymd{date};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()));
    return text;
}

// A temporary directory with the real program run in it, without a display.
class ProgramTest : public ::testing::Test {
protected:
    ProgramResult runVarnel(const std::vector<std::string>& args = {"/A"})
    {
        std::vector<std::string> argv{varnelProgram().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, dir.path(), noDisplay);
    }

    // Runs an automatic start, expecting a silent exit with code 0.
    void runAutomatic()
    {
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError, "");
    }

    std::string maskedLog(const std::string& name = "VARNEL.LOG") const
    {
        return withHeadersMasked(readFile(dir / name));
    }

    // The report lines of a run log holding one block for a fresh log.
    std::string reportLines()
    {
        const std::string log = maskedLog();
        const std::string opening = crlfLines({maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG"});
        EXPECT_TRUE(log.starts_with(opening)) << log;
        EXPECT_TRUE(log.ends_with(separator + "\r\n")) << log;
        if (log.size() < opening.size() + separator.size() + 2)
            return log;
        return log.substr(opening.size(), log.size() - opening.size() - separator.size() - 2);
    }

    // Dated definitions with the system's own local time, `today` as the
    // test reads it: the files are laid out for today and tomorrow, and what
    // the program did is judged by the date in its header (month and year
    // ends are the unit tests' matter, with a set clock).
    void expectDatedDefinitionsProbeTheDailyLogOfDaysAgo(std::chrono::sys_days today)
    {
        using std::chrono::days;
        const std::string settings = "[Number]\r\nNumber=3\r\n[Files]\r\n"
                                     "F1=logs\\ex\r\nS1=500\r\nY1=1\r\nF2=logs\\em\r\nY2=2\r\nF3=logs\\mi\r\nY3=3\r\n";
        writeFile(dir / "VARNEL.INI", settings);
        std::filesystem::create_directory(dir / "logs");
        for (const std::chrono::sys_days day : {today, today + days{1}}) {
            writeFile(dir / "logs" / ("ex" + eightDigits(day - days{1}) + ".log"), "not empty");
            writeFile(dir / "logs" / ("em" + eightDigits(day - days{2}) + ".log"), "");
        }
        runAutomatic();
        const std::chrono::sys_days seen = headerDate(readFile(dir / "VARNEL.LOG"));
        const std::string ex = "ex" + eightDigits(seen - days{1}) + ".log";
        const std::string em = "em" + eightDigits(seen - days{2}) + ".log";
        const std::string mi = "mi" + eightDigits(seen - days{3}) + ".log";
        EXPECT_EQ(reportLines(),
            crlfLines({"D - File #1: logs\\" + ex + " (9/0 bytes)", "  - File #2: logs\\" + em + " (0/0 bytes)",
                "N - File #3: logs\\" + mi + " (0/0 bytes)"}));
        EXPECT_FALSE(std::filesystem::exists(dir / "logs" / ex));
        EXPECT_TRUE(std::filesystem::exists(dir / "logs" / em));
        // F keys keep the configured names, without the date; an automatic
        // run writes nothing else, so the size limits stay too.
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
    }

    TempDir dir;
};

} // namespace varnel::test
