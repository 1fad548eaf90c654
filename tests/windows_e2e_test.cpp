// varnel.exe started as Windows starts it, on real files, with files held
// open by a second Windows process: what stays on disk, the run log and the
// settings file, byte for byte, and the exit code.
#include "tests/support/run_log_e2e.hpp"
#include "tests/support/win32/holding_process.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The date the program saw, from the day/month/year columns of its header.
sys_days headerDate(const std::string& log)
{
    const auto number = [&](std::size_t at, std::size_t width) { return std::stoi(log.substr(at, width)); };
    return year{number(8, 4)} / month{static_cast<unsigned>(number(5, 2))} / day{static_cast<unsigned>(number(2, 2))};
}

std::string eightDigits(sys_days date)
{
    const year_month_day ymd{date};
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02u%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()));
    return text;
}

sys_days localToday()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return year{now.wYear} / month{now.wMonth} / day{now.wDay};
}

class WindowsProgramTest : public ProgramTest {
protected:
    // The lines of the one block in a run log that this start created.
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
};

TEST_F(WindowsProgramTest, StatusLettersAndNamesThatAreNoFile)
{
    fs::create_directory(dir / "folder");
    writeFile(dir / "greater.log", "0123456789");
    writeFile(dir / "less.log", "012");
    writeFile(dir / "equal.log", "01234");
    writeFile(dir / "ro.log", "0123456789");
    SetFileAttributesA((dir / "ro.log").string().c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string settings = "[Number]\r\nNumber=10\r\n[Files]\r\n"
                                 "F1=missing.log\r\nS1=5\r\nF2=greater.log\r\nS2=5\r\nF3=less.log\r\nS3=5\r\n"
                                 "F4=equal.log\r\nS4=5\r\nF5=NUL\r\nF6=CON\r\nF7=COM1\r\nF8=folder\r\n"
                                 "F9=ro.log\r\nF10=.\\sub\\..\\less.log\r\nS10=2\r\n";
    writeFile(dir / "VARNEL.INI", settings);

    runAutomatic();
    EXPECT_EQ(reportLines(),
        crlfLines({
            "N - File #1: missing.log (0/5 bytes)",
            "D - File #2: greater.log (10/5 bytes)",
            "O - File #3: less.log (3/5 bytes)",
            "  - File #4: equal.log (5/5 bytes)",
            "N - File #5: NUL (0/0 bytes)",
            "N - File #6: CON (0/0 bytes)",
            "N - File #7: COM1 (0/0 bytes)",
            "N - File #8: folder (0/0 bytes)",
            "N - File #9: ro.log (0/0 bytes)",
            // Windows folds ".." before looking at the disk: the missing
            // folder on the way does not matter, unlike on Linux.
            "D - File #10: .\\sub\\..\\less.log (3/2 bytes)",
        }));
    EXPECT_FALSE(fs::exists(dir / "greater.log"));
    EXPECT_FALSE(fs::exists(dir / "less.log"));
    EXPECT_EQ(readFile(dir / "equal.log"), "01234");
    EXPECT_EQ(readFile(dir / "ro.log"), "0123456789");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings) << "every F key written back as it stood";
    SetFileAttributesA((dir / "ro.log").string().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Dated definitions with the system's own local time: the files are laid
// out for today and tomorrow, and what the program did is judged by the date
// in its header (the month and year ends are the unit tests' matter, with a
// set clock).
TEST_F(WindowsProgramTest, DatedDefinitionsProbeTheDailyLogOfDaysAgo)
{
    const std::string settings = "[Number]\r\nNumber=3\r\n[Files]\r\n"
                                 "F1=logs\\ex\r\nS1=500\r\nY1=1\r\nF2=logs\\em\r\nY2=2\r\nF3=logs\\mi\r\nY3=3\r\n";
    writeFile(dir / "VARNEL.INI", settings);
    fs::create_directory(dir / "logs");
    for (const sys_days today : {localToday(), localToday() + days{1}}) {
        writeFile(dir / "logs" / ("ex" + eightDigits(today - days{1}) + ".log"), "not empty");
        writeFile(dir / "logs" / ("em" + eightDigits(today - days{2}) + ".log"), "");
    }
    runAutomatic();
    const sys_days seen = headerDate(readFile(dir / "VARNEL.LOG"));
    const std::string ex = "ex" + eightDigits(seen - days{1}) + ".log";
    const std::string em = "em" + eightDigits(seen - days{2}) + ".log";
    const std::string mi = "mi" + eightDigits(seen - days{3}) + ".log";
    EXPECT_EQ(reportLines(),
        crlfLines({"D - File #1: logs\\" + ex + " (9/0 bytes)", "  - File #2: logs\\" + em + " (0/0 bytes)",
            "N - File #3: logs\\" + mi + " (0/0 bytes)"}));
    EXPECT_FALSE(fs::exists(dir / "logs" / ex));
    EXPECT_TRUE(fs::exists(dir / "logs" / em));
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings) << "F keep the names without the date";
}

// The share modes another program may open a log with: none of them lets
// the file be deleted, whatever its size.
TEST_F(WindowsProgramTest, FileHeldByAnotherProcessIsNeverDeleted)
{
    for (const char* share : {"-", "r", "rw", "rwd"}) {
        SCOPED_TRACE(share);
        fs::remove(dir / "VARNEL.LOG");
        writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=live.log\r\nS1=0\r\n");
        writeFile(dir / "live.log", "still written");
        {
            win32::HoldingProcess service(dir / "live.log", "w", share);
            ASSERT_TRUE(service.holding());
            runAutomatic();
        }
        EXPECT_EQ(reportLines(), crlfLines({"N - File #1: live.log (0/0 bytes)"}));
        EXPECT_EQ(readFile(dir / "live.log"), "still written");
    }
}

TEST_F(WindowsProgramTest, RunLogCreatedAppendedAndRestarted)
{
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\nS=250\r\n");
    runAutomatic();
    const std::string created = crlfLines({maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG", separator});
    EXPECT_EQ(maskedLog(), created);
    runAutomatic();
    const std::string appended = crlfLines({maskedHeader, separator, separator});
    EXPECT_EQ(maskedLog(), created + appended);
    runAutomatic(); // 382 bytes now, over the limit: started afresh
    EXPECT_EQ(maskedLog(),
        crlfLines({maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG (size limit: 250 bytes)", separator}));
}

TEST_F(WindowsProgramTest, RunLogHeldByAnotherProgramKeepsItsContent)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=a.log\r\nS1=0\r\n");
    writeFile(dir / "a.log", "x");
    writeFile(dir / "VARNEL.LOG", "earlier\r\n");
    {
        win32::HoldingProcess viewer(dir / "VARNEL.LOG", "r", "rw");
        ASSERT_TRUE(viewer.holding());
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.standardError.starts_with("Varnel: no run log at this start: ")) << result.standardError;
        EXPECT_TRUE(result.standardError.ends_with(" held open by another program\r\n")) << result.standardError;
    }
    EXPECT_EQ(readFile(dir / "VARNEL.LOG"), "earlier\r\n");
    EXPECT_FALSE(fs::exists(dir / "a.log")) << "the pass still ran";
}

// An existing file named by an absolute long path is probed under its 8.3
// form; it is measured and deleted through that form, and the report shows
// the configured name.
TEST_F(WindowsProgramTest, LongNameIsProbedAndDeletedUnderItsShortForm)
{
    fs::create_directory(dir / "Long Folder Name");
    const fs::path file = dir / "Long Folder Name" / "a rather long file name.log";
    writeFile(file, "0123456789");
    char shortForm[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameA(file.string().c_str(), shortForm, MAX_PATH), 0u);
    ASSERT_NE(std::string(shortForm), file.string()) << "the file system gives no short names";
    const std::string name = file.string();
    ASSERT_LE(name.size(), 100u) << name;
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=" + name + "\r\nS1=5\r\n");

    runAutomatic();
    std::string line = ("D - File #1: " + name + " (10/5 bytes)").substr(0, 80);
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(reportLines(), crlfLines({line}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(WindowsProgramTest, InstancesStartedTogetherEachWriteTheirWholeBlock)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=a.log\r\nS1=100\r\n");
    writeFile(dir / "a.log", "x");
    const std::vector<ProgramResult> results = runTogether(4, {varnelProgram().string(), "/A"}, dir.path(), noDisplay);
    for (const ProgramResult& result : results) {
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError, "");
    }
    const std::string block = crlfLines({maskedHeader, separator, "O - File #1: a.log (1/100 bytes)", separator});
    const std::string first = crlfLines(
        {maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG", "O - File #1: a.log (1/100 bytes)", separator});
    EXPECT_EQ(maskedLog(), first + block + block + block);
}

// Windows hands the program its command line as typed; a program path in
// quotation marks holding blanks is skipped whole, so the switch after it counts.
TEST_F(WindowsProgramTest, SwitchAfterAQuotedProgramPathWithBlanks)
{
    fs::create_directory(dir / "My Tools");
    fs::copy_file(varnelProgram(), dir / "My Tools" / "varnel.exe");
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=a.log\r\nS1=0\r\n");
    writeFile(dir / "a.log", "x");
    struct Row {
        const char* name;
        std::string parameter;
        bool deleted;
        bool window;
    };
    const Row rows[] = {
        {"automatic", "/A", true, false},
        {"test switch", "/t", false, true},
        {"no switch", "/Ax", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "a.log", "x");
        const ProgramResult result
            = runProgram({(dir / "My Tools" / "varnel.exe").string(), row.parameter}, dir.path(), noDisplay);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(fs::exists(dir / "a.log"), !row.deleted);
        EXPECT_EQ(result.standardError.starts_with(noWindowLine), row.window) << result.standardError;
    }
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=a.log\r\nS1=0\r\n")
        << "nothing written back without a window";
}

TEST_F(WindowsProgramTest, ReadOnlySettingsFileIsNeverWritten)
{
    const std::string settings = "[Files]\r\nF1 = a.log \r\n";
    writeFile(dir / "VARNEL.INI", settings);
    SetFileAttributesA((dir / "VARNEL.INI").string().c_str(), FILE_ATTRIBUTE_READONLY);
    runAutomatic();
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
    SetFileAttributesA((dir / "VARNEL.INI").string().c_str(), FILE_ATTRIBUTE_NORMAL);
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=1\r\n");
    runAutomatic();
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Number]\r\nNumber=1\r\n[Files]\r\nF1=\r\n") << "writable again";
}

} // namespace
} // namespace varnel::test
