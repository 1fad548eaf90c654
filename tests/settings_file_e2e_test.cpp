// The settings file across runs of the real program: what one start writes
// back is what the next one reads, so both measure the same file.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <thread>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

using SettingsFileTest = ProgramTest;

// Names that a read takes from inside quotes: written back bare they would
// read as another name at the next start, and that file would be deleted.
TEST_F(SettingsFileTest, QuotedNamesNameTheSameFileAtTheNextStart)
{
    struct Row {
        const char* name;
        std::string line; // the F1 line as the user wrote it
        std::string file; // the file it names
        std::string other; // the file a bare write-back would name
    };
    const Row rows[] = {
        {"leading blanks", "F1=\"  lead.log\"", "  lead.log", "lead.log"},
        {"a quoted quote pair", "F1=\"'q.log'\"", "'q.log'", "q.log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string settings = "[Files]\r\n" + row.line + "\r\nS1=5\r\n";
        writeFile(dir / "VARNEL.INI", settings);
        writeFile(dir / row.other, "not to be deleted");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE(run);
            fs::remove(dir / "VARNEL.LOG");
            writeFile(dir / row.file, "0123456789");
            runAutomatic();
            EXPECT_EQ(reportLines(), crlfLines({"D - File #1: " + row.file + " (10/5 bytes)"}));
            EXPECT_FALSE(fs::exists(dir / row.file));
            EXPECT_EQ(readFile(dir / row.other), "not to be deleted");
            EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings) << "the line stands as the user wrote it";
        }
        fs::remove(dir / row.other);
    }
}

// Settings that are there are read, or the run says why: a program holding
// VARNEL.INI is waited for, up to a bound, and then the file is read; one
// that holds it longer stops the start with a line, and no defaults that the
// file may not hold delete a file or are written over it.
TEST_F(SettingsFileTest, HeldSettingsFileIsWaitedForAndNeverTakenForDefaults)
{
    using Start = std::function<std::unique_ptr<HoldingProcess>(const fs::path&)>;
    struct Hold {
        const char* name;
        Start start;
    };
    const Hold holds[] = {
        // On Windows not shared for reading; on Linux under a write lease.
        {"not shared for reading",
            [](const fs::path& file) { return std::make_unique<HoldingProcess>(file, "rw", "-"); }},
#ifndef _WIN32
        // Windows' readers share writing, as Notepad needs: only Linux waits.
        {"open for writing", [](const fs::path& file) { return std::make_unique<HoldingProcess>(file, O_WRONLY); }},
#endif
    };
    const std::string settings = "[Files]\r\nF1=big.log\r\nS1=5\r\n";
    const std::regex stopped(
        R"(Varnel: cannot read [^ ]*[/\\]VARNEL\.INI: another program .*; no check pass is run and no setting is written\r?\n)");
    for (const Hold& hold : holds) {
        for (const bool releasedSoon : {true, false}) {
            SCOPED_TRACE(std::string(hold.name) + (releasedSoon ? ", released after a second" : ", held throughout"));
            writeFile(dir / "VARNEL.INI", settings);
            writeFile(dir / "big.log", "0123456789");
            fs::remove(dir / "VARNEL.LOG");
            std::unique_ptr<HoldingProcess> holder = hold.start(dir / "VARNEL.INI");
            ASSERT_TRUE(holder->holding());
            std::thread releaser;
            if (releasedSoon)
                releaser = std::thread([&holder] {
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    holder.reset();
                });
            const ProgramResult result = runVarnel({"/A"});
            if (releaser.joinable())
                releaser.join();
            if (!releasedSoon) {
                // A start with the window stops before it too: a window
                // shown with defaults would write them back at Close.
                const ProgramResult windowStart = runVarnel({});
                EXPECT_EQ(windowStart.exitCode, 0);
                EXPECT_TRUE(std::regex_match(windowStart.standardError, stopped)) << windowStart.standardError;
            }
            holder.reset();
            EXPECT_EQ(result.exitCode, 0);
            if (releasedSoon) {
                EXPECT_EQ(result.standardError, "");
                EXPECT_EQ(reportLines(), crlfLines({"D - File #1: big.log (10/5 bytes)"}));
                EXPECT_FALSE(fs::exists(dir / "big.log"));
            } else {
                EXPECT_TRUE(std::regex_match(result.standardError, stopped)) << result.standardError;
                EXPECT_TRUE(fs::exists(dir / "big.log"));
                EXPECT_FALSE(fs::exists(dir / "VARNEL.LOG")) << "no pass, no block";
            }
            EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
        }
    }
}

} // namespace
} // namespace varnel::test
