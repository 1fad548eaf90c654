// The run log on real files in a temporary directory, with a set clock.
#include "pass/run_log.hpp"
#include "tests/support/holding_process.hpp"
#include "tests/support/lines.hpp"
#include "tests/support/set_clock.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>

namespace varnel::pass {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::SetClock;
using test::writeFile;

// The header for the fixture's clock: day 3 is padded with a blank, hence two blanks after the
// "#".
const std::string header = "#  3/09/2004 - 08:05:03     (C=Created, D=Deleted, N=Not found, O=OK)";
// Spelled out apart from separatorLine, so a change to that constant makes these tests fail.
const std::string separator(69, '-');

class RunLogTest : public ::testing::Test {
protected:
    RunLogTest() : inside(dir.path())
    {
        // Relative, so it has to resolve inside the temporary directory, where the tests read the
        // file back as dir / "VARNEL.LOG". The creation line repeats the path exactly as stored
        // here.
        values.runLogPath.store(".\\VARNEL.LOG");
        values.runLogSizeLimit = 100000;
    }

    // One start: open, one report line, close.
    void runOnce()
    {
        // A new RunLog for each start, because the block and the lost flag build up in the object
        // and close does not clear them.
        RunLog runLog(clock);
        runLog.open(values);
        runLog.appendLine("report");
        runLog.close();
    }

    test::TempDir dir;
    // Declared after dir because it is built from dir.path(); members are destroyed in reverse, so
    // it also goes before the directory does.
    test::CurrentDir inside;
    SetClock clock{{2004, 9, 3, 8, 5, 3}};
    settings::ProgramValues values;
};

TEST(RunLogHeaderTest, DateAndTimeColumns)
{
    struct Row {
        const char* name;
        platform::LocalDateTime moment;
        const char* expected;
    };
    const Row rows[] = {
        {"day 1 to 9 has a blank", {2004, 9, 3, 8, 5, 3}, "#  3/09/2004 - 08:05:03"},
        {"two-digit day", {2004, 9, 13, 23, 59, 59}, "# 13/09/2004 - 23:59:59"},
        {"midnight on the last day", {1999, 12, 31, 0, 0, 0}, "# 31/12/1999 - 00:00:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line = headerLine(row.moment);
        EXPECT_EQ(line, std::string(row.expected) + std::string(headerLegend));
        // 23 characters up to the seconds and 46 of legend. A one-digit day keeps the width
        // because its blank takes the place of the tens digit.
        EXPECT_EQ(line.size(), 69u);
    }
}

TEST_F(RunLogTest, OpeningCreatesAppendsOrRestartsByTheSizeLimit)
{
    const std::string earlier = test::crlfLines({"earlier block"}); // 15 bytes
    const std::string block = test::crlfLines({header, separator, "report", separator});
    const std::string created = test::crlfLines({header, separator, "C - Logfile: .\\VARNEL.LOG", "report", separator});
    auto restarted = [&](const std::string& limit) {
        return test::crlfLines(
            {header, separator, "C - Logfile: .\\VARNEL.LOG (size limit: " + limit + " bytes)", "report", separator});
    };
    struct Row {
        const char* name;
        std::optional<std::string> before;
        std::int64_t limit;
        std::string after;
    };
    // openAt restarts only when the size is greater than the limit: 15 > 15 appends, 15 > 14
    // restarts, and 0 > -1 restarts even an empty file. The 1 << 40 row would restart if the limit
    // were cut to 32 bits, since its low 32 bits are 0.
    const Row rows[] = {
        {"first start creates it", std::nullopt, 100000, created},
        {"size equal to the limit is appended to", earlier, 15, earlier + block},
        {"one byte more restarts it", earlier, 14, restarted("14")},
        {"limit 0 restarts a file that is not empty", earlier, 0, restarted("0")},
        {"limit 0 appends to an empty file", "", 0, block},
        {"negative limit restarts even an empty file", "", -1, restarted("-1")},
        {"sizes past 32 bits compare as they are", earlier, std::int64_t{1} << 40, earlier + block},
        {"end mark is written over", "earlier\r\n\x1a", 100000, "earlier\r\n" + block},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts without the log the previous one left, which the first-start row needs;
        // removing a file that is not there is no error.
        fs::remove(dir / "VARNEL.LOG");
        if (row.before)
            writeFile(dir / "VARNEL.LOG", *row.before);
        values.runLogSizeLimit = row.limit;
        runOnce();
        EXPECT_EQ(readFile(dir / "VARNEL.LOG"), row.after);
    }
}

TEST_F(RunLogTest, LinesAreCutAtEightyAndTrailingBlanksDropped)
{
    const std::string path = "./" + std::string(38, 'r'); // 40 characters
    values.runLogPath.store(path);
    values.runLogSizeLimit = 1234567;
    // One byte over the limit, so the log is restarted and the long restart line gets written.
    writeFile(dir / path, std::string(1234568, 'x'));
    RunLog runLog(clock);
    runLog.open(values);
    runLog.appendLine(std::string(85, 'a'));
    runLog.appendLine("padded   ");
    // Nothing is left of a line of blanks, but it still takes a line of its own in the file.
    runLog.appendLine("   ");
    runLog.close();
    // 13 characters of line start, 40 of path and 27 up to "bytes" make 80, so the closing
    // parenthesis would be the 81st and is cut.
    const std::string restartLine = "C - Logfile: " + path + " (size limit: 1234567 bytes"; // the 80th character
    ASSERT_EQ(restartLine.size(), 80u);
    EXPECT_EQ(readFile(dir / path),
        test::crlfLines({header, separator, restartLine, std::string(80, 'a'), "padded", "", separator}));
}

TEST_F(RunLogTest, HeldOrReadOnlyRunLogKeepsItsContentAndThePassGoesOn)
{
    const std::string earlier = test::crlfLines({"earlier block"});
    writeFile(dir / "VARNEL.LOG", earlier);
    {
        // Held open: not written, and never replaced even with limit 0.
        values.runLogSizeLimit = 0;
        // Limit 0 would restart this 15-byte file if it could be opened, so unchanged content
        // shows that the hold was respected. The holder ends with the inner block, leaving the
        // read-only case below to meet a file nobody holds.
        test::HoldingProcess holder(dir / "VARNEL.LOG", O_RDONLY);
        ASSERT_TRUE(holder.holding());
        RunLog runLog(clock);
        runLog.open(values);
        EXPECT_FALSE(runLog.isOpen());
        // Without a file the line goes only into the block kept in memory, and close then has
        // nothing to commit.
        runLog.appendLine("report");
        runLog.close();
    }
    EXPECT_EQ(readFile(dir / "VARNEL.LOG"), earlier);

    // Now the open fails for lack of write permission, and openAt goes on to createAndOpen, which
    // must not replace the file either.
    fs::permissions(dir / "VARNEL.LOG", fs::perms::owner_read);
    runOnce();
    EXPECT_EQ(readFile(dir / "VARNEL.LOG"), earlier);
}

TEST_F(RunLogTest, CutRunLogPathGivesNoRunLog)
{
    values.runLogPath.store(std::string(40, 'p'));
    // The flag decides, not the length: a path of exactly 40 characters is valid and is used in
    // the test of cut lines above. openFile returns before it takes the lock or touches the path,
    // so the directory stays empty.
    values.runLogPathWasCut = true;
    RunLog runLog(clock);
    runLog.open(values);
    EXPECT_FALSE(runLog.isOpen());
    runLog.close();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(RunLogTest, MissingFolderGivesNoRunLog)
{
    values.runLogPath.store(".\\missing\\VARNEL.LOG");
    // Neither the open nor the attempt to create the log may make the missing folder, and the
    // start still runs through to close.
    runOnce();
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

} // namespace
} // namespace varnel::pass
