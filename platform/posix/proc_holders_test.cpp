// The one walk through /proc, against real second processes holding files.
#include "platform/posix/proc_holders.hpp"

#include "platform/holders.hpp"
#include "platform/posix/file_identity.hpp"
#include "tests/support/holding_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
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

} // namespace
} // namespace varnel::platform
