// The real program killed (SIGKILL, as by the OOM killer) at each write and
// each step of a deletion during its pass, and the run after it: no file is
// deleted without its report line, and nothing set aside stays behind.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"
#include "tests/traced_run.hpp"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

constexpr int definitions = 6;
// Definitions 1, 3, 4 and 6 are over their limit of 10 bytes.
bool oversized(int n) { return n != 2 && n != 5; }
std::string fileName(int n) { return "f" + std::to_string(n) + ".log"; }
std::string content(int n) { return std::string(oversized(n) ? 20 : 5, static_cast<char>('a' + n)); }

// What the set-aside step names a file while it is being deleted.
std::string setAsideName(int n) { return fileName(n) + ".varnel-deleting"; }

class KillDuringPassTest : public ProgramTest {
protected:
    void layOut()
    {
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove(entry.path());
        std::string settings = "[Number]\r\nNumber=" + std::to_string(definitions) + "\r\n[Files]\r\n";
        for (int n = 1; n <= definitions; ++n)
            settings += "F" + std::to_string(n) + "=" + fileName(n) + "\r\nS" + std::to_string(n) + "=10\r\n";
        writeFile(dir / "VARNEL.INI", settings);
        for (int n = 1; n <= definitions; ++n)
            writeFile(dir / fileName(n), content(n));
    }

    // Runs /A under strace, which kills it on entering the `count`th call
    // of `syscall`; whether the kill came before the run ended.
    bool runKilledAt(const std::string& syscall, int count)
    {
        const ProgramResult result = runProgram(
            {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + syscall, "-e",
                "inject=" + syscall + ":signal=KILL:when=" + std::to_string(count), varnelProgram().string(), "/A"},
            dir.path(), tracedEnvironment());
        EXPECT_TRUE(result.signal == SIGKILL || result.exitCode == 0) << result.standardError;
        return result.signal == SIGKILL;
    }

    // Definitions whose file is gone, neither under its name nor set aside.
    std::vector<int> deletedFiles() const
    {
        std::vector<int> deleted;
        for (int n = 1; n <= definitions; ++n)
            if (!fs::exists(dir / fileName(n)) && !fs::exists(dir / setAsideName(n)))
                deleted.push_back(n);
        return deleted;
    }

    bool hasDeletionLine(const std::string& log, int n) const
    {
        return log.find("D - File #" + std::to_string(n) + ": " + fileName(n) + " (20/10 bytes)\r\n")
            != std::string::npos;
    }
};

TEST_F(KillDuringPassTest, KillAtAnyWriteOrDeletionLeavesNoDeletionWithoutItsLine)
{
    // The run log's writes, the set-aside rename and the unlink.
    for (const std::string syscall : {"pwrite64", "renameat2", "unlinkat"}) {
        int kills = 0;
        for (int count = 1;; ++count) {
            SCOPED_TRACE(syscall + " #" + std::to_string(count));
            layOut();
            if (!runKilledAt(syscall, count))
                break;
            ++kills;
            const std::string log = readFile(dir / "VARNEL.LOG");
            const std::vector<int> deleted = deletedFiles();
            // A kill on entering a write can only take the line of the one
            // file deleted just before it: its own definition's line.
            int unreported = 0;
            for (const int n : deleted)
                if (!hasDeletionLine(log, n)) {
                    ++unreported;
                    EXPECT_EQ(syscall, "pwrite64") << "file " << n << " deleted without its line:\n" << log;
                    EXPECT_EQ(n, deleted.back()) << log;
                }
            EXPECT_LE(unreported, 1) << log;
            for (const int n : deleted)
                EXPECT_TRUE(oversized(n)) << n;
            EXPECT_TRUE(log.empty() || log.ends_with("\r\n")) << "a torn line:\n" << log;

            // The next run settles whatever was left set aside: back under
            // its name (the name is free), then measured and deleted.
            const ProgramResult next = runVarnel({"/A"});
            EXPECT_EQ(next.exitCode, 0);
            const std::string after = readFile(dir / "VARNEL.LOG").substr(log.size());
            for (int n = 1; n <= definitions; ++n) {
                SCOPED_TRACE(n);
                EXPECT_FALSE(fs::exists(dir / setAsideName(n)));
                EXPECT_EQ(fs::exists(dir / fileName(n)), !oversized(n));
                if (oversized(n) && std::find(deleted.begin(), deleted.end(), n) == deleted.end()) {
                    EXPECT_TRUE(hasDeletionLine(after, n)) << after;
                }
            }
        }
        EXPECT_GT(kills, 0) << syscall << " was never reached";
    }
}

TEST_F(KillDuringPassTest, LeftoverOfAKilledRunIsPutBackOrDeletedWhenANewerFileHasTheName)
{
    struct Row {
        const char* name;
        bool newerFile;
    };
    for (const Row row : {Row{"name free: put back and measured", false}, Row{"newer file has the name", true}}) {
        SCOPED_TRACE(row.name);
        layOut();
        // Killed on entering its first unlink: file 1 stays set aside.
        ASSERT_TRUE(runKilledAt("unlinkat", 1));
        ASSERT_TRUE(fs::exists(dir / setAsideName(1)));
        ASSERT_FALSE(fs::exists(dir / fileName(1)));
        if (row.newerFile)
            writeFile(dir / fileName(1), "new");
        const std::size_t before = readFile(dir / "VARNEL.LOG").size();
        const std::string at = dir.path().string() + "/";
        const ProgramResult next = runVarnel({"/A"});
        EXPECT_EQ(next.exitCode, 0);
        const std::string block = withHeadersMasked(readFile(dir / "VARNEL.LOG").substr(before));
        EXPECT_FALSE(fs::exists(dir / setAsideName(1)));
        if (row.newerFile) {
            EXPECT_EQ(next.standardError,
                "Varnel: deleted " + at + "f1.log.varnel-deleting (20 bytes), left by an earlier run that ended "
                    + "before deleting it; a newer " + at + "f1.log has taken its name\n");
            EXPECT_EQ(readFile(dir / fileName(1)), "new");
            EXPECT_NE(block.find("O - File #1: f1.log (3/10 bytes)\r\n"), std::string::npos) << block;
        } else {
            EXPECT_EQ(next.standardError,
                "Varnel: put " + at + "f1.log.varnel-deleting (20 bytes) back as " + at
                    + "f1.log: an earlier run ended before deleting it\n");
            EXPECT_FALSE(fs::exists(dir / fileName(1)));
            EXPECT_NE(block.find("D - File #1: f1.log (20/10 bytes)\r\n"), std::string::npos) << block;
        }
    }
}

TEST_F(KillDuringPassTest, LeftoverIsOnlyPutBackByARunThatDeletesNothing)
{
    layOut();
    ASSERT_TRUE(runKilledAt("unlinkat", 1));
    writeFile(dir / fileName(1), "new");
    const ProgramResult test = runVarnel({"/T"});
    EXPECT_EQ(test.exitCode, 0);
    EXPECT_EQ(readFile(dir / setAsideName(1)), content(1));
    EXPECT_EQ(readFile(dir / fileName(1)), "new");
}

// A leftover that another process still holds may be a run deleting it
// right now, and one whose name a folder has taken has no newer file to
// give way to: either is left where it is, and its name keeps what it has.
TEST_F(KillDuringPassTest, LeftoverHeldByAnotherProcessOrBesideAFolderIsLeftAlone)
{
    struct Row {
        const char* name;
        bool held;
        enum { nothing, newerFile, folder } underTheName;
    };
    const Row rows[] = {
        {"held, the name free", true, Row::nothing},
        {"held, a newer file has the name", true, Row::newerFile},
        {"not held, a folder has the name", false, Row::folder},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        layOut();
        ASSERT_TRUE(runKilledAt("unlinkat", 1));
        ASSERT_TRUE(fs::exists(dir / setAsideName(1)));
        if (row.underTheName == Row::newerFile)
            writeFile(dir / fileName(1), "new");
        if (row.underTheName == Row::folder)
            fs::create_directory(dir / fileName(1));
        std::unique_ptr<HoldingProcess> holder;
        if (row.held) {
            holder = std::make_unique<HoldingProcess>(dir / setAsideName(1), O_RDONLY);
            ASSERT_TRUE(holder->holding());
        }
        EXPECT_EQ(runVarnel({"/A"}).exitCode, 0);
        holder.reset();
        EXPECT_EQ(readFile(dir / setAsideName(1)), content(1));
        EXPECT_EQ(fs::exists(dir / fileName(1)), row.underTheName != Row::nothing);
        if (row.underTheName == Row::newerFile) {
            EXPECT_EQ(readFile(dir / fileName(1)), "new");
        }
        if (row.underTheName == Row::folder) {
            EXPECT_TRUE(fs::is_directory(dir / fileName(1)));
            fs::remove(dir / fileName(1));
        }
    }
}

// Where the run may take no lease on the leftover (it is another user's
// file), the processes' descriptors decide: one that another process holds
// is left alone, under its set-aside name.
TEST_F(KillDuringPassTest, LeftoverHeldWhereNoLeaseCanBeTakenIsLeftAlone)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    layOut();
    fs::permissions(dir.path(), fs::perms::all);
    fs::permissions(dir / "VARNEL.INI", fs::perms::all);
    fs::rename(dir / fileName(1), dir / setAsideName(1));
    fs::permissions(dir / setAsideName(1), fs::perms::all);
    const HoldingProcess holder(dir / setAsideName(1), O_RDONLY, 65534);
    ASSERT_TRUE(holder.holding());
    const ProgramResult result
        = runProgram({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", varnelProgram().string(), "/A"},
            dir.path(), noDisplay);
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(readFile(dir / setAsideName(1)), content(1));
    EXPECT_FALSE(fs::exists(dir / fileName(1)));
}

} // namespace
} // namespace varnel::test
