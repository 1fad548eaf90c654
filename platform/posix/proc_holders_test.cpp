// The one walk through /proc, against real second processes holding files.
#include "platform/posix/proc_holders.hpp"

#include "platform/holders.hpp"
#include "platform/posix/file_identity.hpp"
#include "tests/support/holding_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::platform {
namespace {

class ProcHoldersTest : public ::testing::Test {
protected:
    FileIdentity made(const std::string& name)
    {
        test::writeFile(dir / name, "line\n");
        struct stat status { };
        EXPECT_EQ(stat((dir / name).c_str(), &status), 0);
        return identityOf(status);
    }

    test::TempDir dir;
};

TEST_F(ProcHoldersTest, EachQuestionLearnsWhatItAsksOfAHolder)
{
    struct Row {
        const char* name;
        int holderFlags;
        HolderLook look;
        bool writesWithoutAppend;
    };
    const Row rows[] = {
        {"reader, asked who", O_RDONLY, HolderLook::who, false},
        {"appending writer, asked how", O_WRONLY | O_APPEND, HolderLook::how, false},
        {"writer at its own offset, asked how", O_WRONLY, HolderLook::how, true},
        {"reader and writer at its own offset, asked how", O_RDWR, HolderLook::how, true},
        // Who holds it needs no open flags: they are not read.
        {"writer at its own offset, asked who", O_WRONLY, HolderLook::who, false},
    };
    const FileIdentity file = made("a.log");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::HoldingProcess holder(dir / "a.log", row.holderFlags);
        ASSERT_TRUE(holder.holding());
        const ProcHolders found = findProcHolders(HolderQuestion{file, row.look});
        ASSERT_EQ(found.holders.size(), 1u);
        const ProcHolder& seen = found.holders.front();
        EXPECT_NE(seen.process.id, static_cast<unsigned long>(getpid()));
        EXPECT_FALSE(seen.process.command.empty());
        EXPECT_TRUE(seen.open);
        EXPECT_FALSE(seen.maps);
        EXPECT_FALSE(seen.flagsUnreadable);
        EXPECT_EQ(seen.writesWithoutAppend, row.writesWithoutAppend);
    }
}

TEST_F(ProcHoldersTest, OneWalkAnswersEveryFileInTheOrderAsked)
{
    const FileIdentity read = made("read.log");
    const FileIdentity written = made("written.log");
    const FileIdentity unheld = made("unheld.log");
    test::HoldingProcess reader(dir / "read.log", O_RDONLY);
    test::HoldingProcess writer(dir / "written.log", O_WRONLY);
    test::HoldingProcess both(dir / "read.log", O_WRONLY | O_APPEND);
    ASSERT_TRUE(reader.holding() && writer.holding() && both.holding());
    const HolderQuestion questions[] = {
        {read, HolderLook::how},
        {unheld, HolderLook::who},
        {written, HolderLook::how},
        {read, HolderLook::anyone},
    };
    const std::vector<ProcHolders> found = findProcHolders(questions);
    ASSERT_EQ(found.size(), 4u);
    ASSERT_EQ(found[0].holders.size(), 2u);
    EXPECT_FALSE(found[0].holders[0].writesWithoutAppend || found[0].holders[1].writesWithoutAppend);
    EXPECT_TRUE(found[1].holders.empty());
    ASSERT_EQ(found[2].holders.size(), 1u);
    EXPECT_TRUE(found[2].holders[0].writesWithoutAppend);
    // Whether anybody holds it is answered by the first holder.
    EXPECT_EQ(found[3].holders.size(), 1u);
}

TEST_F(ProcHoldersTest, ThisProcessCountsOnlyWhereAskedAndNeverThroughItsOwnDescriptor)
{
    const FileIdentity file = made("own.log");
    const int own = open((dir / "own.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    EXPECT_TRUE(findProcHolders(HolderQuestion{file, HolderLook::who}).holders.empty());
    EXPECT_TRUE(findProcHolders(HolderQuestion{file, HolderLook::who, OwnProcess::othersCount, own}).holders.empty());
    const int second = open((dir / "own.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(second, 0);
    const ProcHolders found = findProcHolders(HolderQuestion{file, HolderLook::who, OwnProcess::othersCount, own});
    ASSERT_EQ(found.holders.size(), 1u);
    EXPECT_EQ(found.holders[0].process.id, static_cast<unsigned long>(getpid()));
    close(second);
    close(own);
}

TEST_F(ProcHoldersTest, AMappingShowsOnlyToTheQuestionThatAsksForIt)
{
    const FileIdentity file = made("mapped.log");
    const int descriptor = open((dir / "mapped.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    void* const mapped = mmap(nullptr, 5, PROT_READ, MAP_SHARED, descriptor, 0);
    close(descriptor);
    ASSERT_NE(mapped, MAP_FAILED);
    const ProcHolders withMaps = findProcHolders(HolderQuestion{file, HolderLook::howAndMaps, OwnProcess::othersCount});
    ASSERT_EQ(withMaps.holders.size(), 1u);
    EXPECT_TRUE(withMaps.holders[0].maps);
    EXPECT_FALSE(withMaps.holders[0].open);
    EXPECT_TRUE(findProcHolders(HolderQuestion{file, HolderLook::how, OwnProcess::othersCount}).holders.empty());
    munmap(mapped, 5);
}

// A process that starts short-lived children until it is stopped, so that
// processes end while a walk looks at them.
class ProcessChurn {
public:
    ProcessChurn()
    {
        m_pid = fork();
        if (m_pid != 0)
            return;
        for (;;) {
            const pid_t child = fork();
            if (child == 0)
                _exit(0);
            if (child > 0)
                waitpid(child, nullptr, 0);
        }
    }
    ~ProcessChurn()
    {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    ProcessChurn(const ProcessChurn&) = delete;
    ProcessChurn& operator=(const ProcessChurn&) = delete;

private:
    pid_t m_pid = -1;
};

TEST_F(ProcHoldersTest, RootSeesEveryProcessButThoseThatEndMeanwhile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    const FileIdentity unheld = made("unheld.log");
    const FileIdentity others = made("others.log");
    ASSERT_EQ(chown((dir / "others.log").c_str(), 65534, 65534), 0);
    test::HoldingProcess otherUser(dir / "others.log", O_RDONLY, 65534);
    ASSERT_TRUE(otherUser.holding());
    const ProcessChurn churn;
    // Repeated while processes come and go, so a 5 % fault would show.
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const HolderQuestion questions[] = {
            {unheld, HolderLook::howAndMaps, OwnProcess::othersCount},
            {others, HolderLook::howAndMaps},
        };
        const std::vector<ProcHolders> found = findProcHolders(questions);
        EXPECT_EQ(found[0].hidden, 0);
        EXPECT_TRUE(found[0].holders.empty());
        EXPECT_EQ(found[1].hidden, 0);
        EXPECT_EQ(found[1].holders.size(), 1u);
    }
}

TEST_F(ProcHoldersTest, HoldersAreSaidToBeUnseenOnlyWhenSomeProcessCannotBeLookedAt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    (void)made("a.log");
    const std::string name = (dir / "a.log").string();
    // A holder that let go before the look is not one that cannot be seen.
    EXPECT_EQ(describeHolders(name), "a program that has let go of it since");
    // This program holds it itself (a configured name that is its run log).
    const int own = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(own, 0);
    EXPECT_EQ(describeHolders(name), "PID " + std::to_string(getpid()) + " (file_test)");
    close(own);
    {
        test::HoldingProcess holder(dir / "a.log", O_RDONLY);
        ASSERT_TRUE(holder.holding());
        EXPECT_NE(describeHolders(name).find("PID "), std::string::npos);
        // Another user cannot look at root's holder: only then is it said so.
        const pid_t child = fork();
        if (child == 0)
            _exit(setgid(65534) == 0 && setuid(65534) == 0
                        && describeHolders(name) == "a process that cannot be looked at"
                    ? 0
                    : 1);
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
}

// A writer that opens the file for each line and gives the descriptor's
// number to another file between lines is read as the appending writer it
// is: the flags read are those of its open on the file, never those of the
// other file that had the number for a moment.
TEST_F(ProcHoldersTest, AWriterThatOpensForEachLineIsNeverTakenForOneAtItsOwnOffset)
{
    const FileIdentity file = made("per-line.log");
    made("other.txt");
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
        const std::string log = (dir / "per-line.log").string();
        const std::string other = (dir / "other.txt").string();
        for (;;) {
            const int line = open(log.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
            for (int k = 0; k < 20 && line >= 0; ++k) {
                if (pwrite(line, "w\n", 2, 0) != 2)
                    _exit(1);
            }
            close(line);
            const int reused = open(other.c_str(), O_RDWR | O_CLOEXEC);
            for (int k = 0; k < 20 && reused >= 0; ++k)
                (void)lseek(reused, 0, SEEK_SET);
            close(reused);
        }
    }
    int seen = 0;
    int wrong = 0;
    int unreadable = 0;
    // Bounded in time, not in looks: a loaded machine catches the writer
    // holding the file less often.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    while (seen < 100 && std::chrono::steady_clock::now() < deadline) {
        for (const ProcHolder& holder : findProcHolders(HolderQuestion{file, HolderLook::how}).holders) {
            ++seen;
            wrong += holder.writesWithoutAppend ? 1 : 0;
            unreadable += holder.flagsUnreadable ? 1 : 0;
        }
    }
    kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_GT(seen, 0);
    RecordProperty("looks_at_the_writer", std::to_string(seen));
    EXPECT_EQ(wrong, 0) << "of " << seen << " looks";
    EXPECT_EQ(unreadable, 0) << "of " << seen << " looks";
}

// A child that inherited the descriptor shows its parent, so that it can be
// named with the process that opened the file.
TEST_F(ProcHoldersTest, AHolderShowsItsParent)
{
    const FileIdentity file = made("inherited.log");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t opener = fork();
    ASSERT_GE(opener, 0);
    if (opener == 0) {
        // A group of its own, so that the child goes with it.
        setpgid(0, 0);
        close(ready[0]);
        (void)open((dir / "inherited.log").c_str(), O_WRONLY | O_APPEND);
        if (fork() == 0) {
            if (write(ready[1], "c", 1) != 1)
                _exit(1);
            pause();
            _exit(0);
        }
        pause();
        _exit(0);
    }
    close(ready[1]);
    char ignored = 0;
    ASSERT_EQ(read(ready[0], &ignored, 1), 1);
    close(ready[0]);
    const ProcHolders found = findProcHolders(HolderQuestion{file, HolderLook::who});
    kill(-opener, SIGKILL);
    waitpid(opener, nullptr, 0);
    ASSERT_EQ(found.holders.size(), 2u);
    int children = 0;
    for (const ProcHolder& holder : found.holders) {
        if (holder.process.id == static_cast<unsigned long>(opener))
            EXPECT_EQ(holder.process.parentId, static_cast<unsigned long>(getpid()));
        else if (holder.process.parentId == static_cast<unsigned long>(opener))
            ++children;
    }
    EXPECT_EQ(children, 1);
}

// Within a run the processes are walked once: later questions are answered
// from that walk, each holder it found looked at again as it is now.
TEST_F(ProcHoldersTest, ARunWalksOnceAndLooksAgainAtTheHoldersItFound)
{
    const FileIdentity first = made("first.log");
    const FileIdentity second = made("second.log");
    const FileIdentity mapped = made("mapped.log");
    // The later holder's child keeps the earlier one's release open: the one
    // let go first is made last.
    const test::HoldingProcess appender(dir / "second.log", O_WRONLY | O_APPEND);
    std::optional<test::HoldingProcess> writer(std::in_place, dir / "first.log", O_WRONLY);
    ASSERT_TRUE(writer->holding() && appender.holding());
    const HolderLookRun run;
    const ProcHolders before = findProcHolders(HolderQuestion{first, HolderLook::how});
    ASSERT_EQ(before.holders.size(), 1u);
    EXPECT_TRUE(before.holders[0].writesWithoutAppend);
    // Gone since the walk: no longer a holder.
    writer.reset();
    EXPECT_TRUE(findProcHolders(HolderQuestion{first, HolderLook::how}).holders.empty());
    const ProcHolders other = findProcHolders(HolderQuestion{second, HolderLook::howAndMaps});
    ASSERT_EQ(other.holders.size(), 1u);
    EXPECT_FALSE(other.holders[0].writesWithoutAppend);
    EXPECT_FALSE(other.holders[0].maps);
    // This process is looked at as it is now, mappings included.
    const int descriptor = open((dir / "mapped.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0);
    void* const map = mmap(nullptr, 5, PROT_READ, MAP_SHARED, descriptor, 0);
    close(descriptor);
    ASSERT_NE(map, MAP_FAILED);
    const ProcHolders own = findProcHolders(HolderQuestion{mapped, HolderLook::howAndMaps, OwnProcess::othersCount});
    ASSERT_EQ(own.holders.size(), 1u);
    EXPECT_TRUE(own.holders[0].maps);
    munmap(map, 5);
}

} // namespace
} // namespace varnel::platform
