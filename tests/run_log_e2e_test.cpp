// The run log as the real program leaves it, byte for byte.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <thread>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

using RunLogTest = ProgramTest;

TEST_F(RunLogTest, EachStartAppendsCreatesOrRestartsItsBlock)
{
    const std::string earlier = crlfLines({"earlier block"}); // 15 bytes
    const std::string block = crlfLines({maskedHeader, separator, separator});
    const std::string created = crlfLines({maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG", separator});
    auto restarted = [](const std::string& limit) {
        return crlfLines(
            {maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG (size limit: " + limit + " bytes)", separator});
    };
    struct Row {
        const char* name;
        std::optional<std::string> before;
        std::string limitLine; // the Log section's S line, if any
        std::string after;
    };
    const Row rows[] = {
        {"first start creates it", std::nullopt, "", created},
        {"default limit appends", earlier, "", earlier + block},
        {"size equal to the limit is appended to", earlier, "S=15\r\n", earlier + block},
        {"one byte more restarts it", earlier, "S=14\r\n", restarted("14")},
        {"limit 0 restarts a file that is not empty", earlier, "S=0\r\n", restarted("0")},
        {"limit 0 appends to an empty one", "", "S=0\r\n", block},
        {"negative limit restarts even an empty one", "", "S=-5\r\n", restarted("-5")},
        {"limit past 32 bits", earlier, "S=4294967296\r\n", earlier + block},
        {"end mark is written over", "earlier\r\n\x1a", "", "earlier\r\n" + block},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(dir / "VARNEL.LOG");
        if (row.before)
            writeFile(dir / "VARNEL.LOG", *row.before);
        // Number in use 0: the block has no report lines.
        writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\n" + row.limitLine);
        runAutomatic();
        EXPECT_EQ(maskedLog(), row.after);
    }
}

TEST_F(RunLogTest, ConfiguredPathKeepsItsCaseAndLongRestartLinesAreCut)
{
    const std::string path = "logs\\" + std::string(31, 'L') + ".Log"; // 40 characters
    fs::create_directory(dir / "logs");
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\nL=" + path + "\r\nS=1234567\r\n");
    runAutomatic();
    const fs::path file = dir / "logs" / (std::string(31, 'L') + ".Log");
    EXPECT_EQ(maskedLog(file.string()), crlfLines({maskedHeader, separator, "C - Logfile: " + path, separator}));

    writeFile(file, std::string(1234568, 'x'));
    runAutomatic();
    // The restart line is cut after its 80th character.
    EXPECT_EQ(maskedLog(file.string()),
        crlfLines({maskedHeader, separator, "C - Logfile: " + path + " (size limit: 1234567 bytes", separator}));
}

TEST_F(RunLogTest, PathLongerThanItsFieldGivesNoRunLog)
{
    const std::string path = std::string(45, 'p') + ".log";
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=big.log\r\n[Log]\r\nL=" + path + "\r\n");
    writeFile(dir / "big.log", "over the limit of 0");
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError,
        "Varnel: no run log at this start: the path in L of [Log] is longer than 40 characters\n");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "VARNEL.INI"); // nothing else, the cut name included
    EXPECT_FALSE(fs::exists(dir / "big.log")); // the pass ran all the same
}

TEST_F(RunLogTest, RunLogHeldByAnotherProcessIsLeftAloneAndThePassRuns)
{
    const std::string earlier = crlfLines({"earlier block"});
    writeFile(dir / "VARNEL.LOG", earlier);
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=big.log\r\n[Log]\r\nS=0\r\n");
    writeFile(dir / "big.log", "over the limit of 0");
    {
        HoldingProcess viewer(dir / "VARNEL.LOG", O_RDONLY);
        ASSERT_TRUE(viewer.holding());
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(
            result.standardError, "Varnel: no run log at this start: .\\VARNEL.LOG is held open by another program\n");
    }
    EXPECT_EQ(readFile(dir / "VARNEL.LOG"), earlier);
    EXPECT_FALSE(fs::exists(dir / "big.log"));
}

// Counts the blocks of a run log; false when a line belongs to none. The
// other instance may hold keep.log at the moment of the probe: then "N".
bool onlyCompleteBlocks(const std::string& masked, int& blocks)
{
    static const std::regex block("#HEADER\r\n-{69}\r\n(C - Logfile: \\.\\\\VARNEL\\.LOG\r\n)?(O - File #1: keep\\.log "
                                  "\\(4/100 bytes\\)\r\n|N - File #1: keep\\.log \\(0/100 bytes\\)\r\n)-{69}\r\n");
    blocks = 0;
    std::string rest = masked;
    std::smatch match;
    while (std::regex_search(rest, match, block, std::regex_constants::match_continuous)) {
        ++blocks;
        rest = match.suffix();
    }
    return rest.empty();
}

TEST_F(RunLogTest, TwoInstancesAtTheSameMomentLeaveCompleteBlocksOnly)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=keep.log\r\nS1=100\r\n");
    writeFile(dir / "keep.log", "kept");
    for (const bool logExists : {true, false}) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(logExists ? "existing" : "missing") + " run log, round " + std::to_string(round));
            const std::string earlier = logExists ? crlfLines({"earlier block"}) : "";
            fs::remove(dir / "VARNEL.LOG");
            if (logExists)
                writeFile(dir / "VARNEL.LOG", earlier);
            ProgramResult first, second;
            std::thread other([&] { second = runVarnel(); });
            first = runVarnel();
            other.join();
            EXPECT_EQ(first.exitCode, 0);
            EXPECT_EQ(second.exitCode, 0);
            const std::string log = fs::exists(dir / "VARNEL.LOG") ? readFile(dir / "VARNEL.LOG") : "";
            ASSERT_TRUE(log.starts_with(earlier)) << log;
            int blocks = 0;
            EXPECT_TRUE(onlyCompleteBlocks(withHeadersMasked(log.substr(earlier.size())), blocks)) << log;
            EXPECT_LE(blocks, 2);
        }
    }
}

TEST_F(RunLogTest, StartWithoutARunLogSaysWhy)
{
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\nL=missing\\VARNEL.LOG\r\n");
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(
        result.standardError.starts_with("Varnel: no run log at this start: cannot create missing\\VARNEL.LOG: "))
        << result.standardError;
    EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1);
}

} // namespace
} // namespace varnel::test
