// The run log as the real program leaves it, byte for byte.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

using RunLogTest = ProgramTest;

// A missing log is created and says so in a C line, a log within its limit gets the block
// appended, and a log over its limit is replaced by a block whose C line names the limit.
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
        // No value means there is no log before the start, while an empty string means an empty
        // file. The two differ in the result: creating a log adds a C line, appending to an empty
        // one does not.
        std::optional<std::string> before;
        std::string limitLine; // the Log section's S line, if any
        std::string after;
    };
    // The size before the start is compared with the limit, and only a larger file is restarted:
    // 15 > 15 is false, 15 > 14 is true, 0 > 0 is false and 0 > -5 is true. 4294967296 is 2 to the
    // power of 32, which a 32-bit integer would cut to 0, and the 15-byte file would then be
    // restarted. In the last row the new block begins at the 0x1a byte, so no end mark is left in
    // the middle of the log.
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
        // The log of the previous row must go first, or the row without a file would find one.
        fs::remove(dir / "VARNEL.LOG");
        if (row.before)
            writeFile(dir / "VARNEL.LOG", *row.before);
        // Number in use 0: the block has no report lines.
        writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\n" + row.limitLine);
        runAutomatic();
        EXPECT_EQ(maskedLog(), row.after);
    }
}

// The path uses all 40 characters that L may have, so this is the longest path that still gives a
// log. It also makes the restart line long enough to be cut.
TEST_F(RunLogTest, ConfiguredPathKeepsItsCaseAndLongRestartLinesAreCut)
{
    const std::string path = "logs\\" + std::string(31, 'L') + ".Log"; // 40 characters
    fs::create_directory(dir / "logs");
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\nL=" + path + "\r\nS=1234567\r\n");
    runAutomatic();
    // The backslash in the setting stands for a folder level, so the log is looked for inside
    // logs. The name is given in its mixed case, which a case-sensitive file system would not find
    // under another spelling.
    const fs::path file = dir / "logs" / (std::string(31, 'L') + ".Log");
    EXPECT_EQ(maskedLog(file.string()), crlfLines({maskedHeader, separator, "C - Logfile: " + path, separator}));

    // One byte over the limit of 1234567, so the next start restarts the file.
    writeFile(file, std::string(1234568, 'x'));
    runAutomatic();
    // The restart line is cut after its 80th character.
    EXPECT_EQ(maskedLog(file.string()),
        crlfLines({maskedHeader, separator, "C - Logfile: " + path + " (size limit: 1234567 bytes", separator}));
}

TEST_F(RunLogTest, PathLongerThanItsFieldGivesNoRunLog)
{
    // 45 characters and the 4 of ".log" make 49, over the 40 that L may have. The path is refused
    // as a whole, not shortened and used.
    const std::string path = std::string(45, 'p') + ".log";
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=big.log\r\n[Log]\r\nL=" + path + "\r\n");
    writeFile(dir / "big.log", "over the limit of 0");
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    // Without a run log the report lines go to standard error, so a deletion is still told. F1 has
    // no S1, so its limit is 0 and the 19 bytes of big.log are over it.
    EXPECT_EQ(result.standardError,
        "Varnel: no run log at this start: the path in L of [Log] is longer than 40 characters\n"
        "Varnel: not in the run log: D - File #1: big.log (19/0 bytes)\n");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "VARNEL.INI"); // nothing else, the cut name included
    EXPECT_FALSE(fs::exists(dir / "big.log")); // the pass ran all the same
}

// An open handle is enough to keep the program off the log, even one that only reads.
TEST_F(RunLogTest, RunLogHeldByAnotherProcessIsLeftAloneAndThePassRuns)
{
    const std::string earlier = crlfLines({"earlier block"});
    writeFile(dir / "VARNEL.LOG", earlier);
    // S=0 would restart the 15-byte log if the program ignored the other process, so the unchanged
    // content checked at the end proves that it was left alone.
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=big.log\r\n[Log]\r\nS=0\r\n");
    writeFile(dir / "big.log", "over the limit of 0");
    {
        HoldingProcess viewer(dir / "VARNEL.LOG", O_RDONLY);
        // Without this check a holder that failed to open the file would make the test blame the
        // program.
        ASSERT_TRUE(viewer.holding());
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError,
            "Varnel: no run log at this start: " + (dir / "VARNEL.LOG").string()
                + " is held open by another program\n"
                  "Varnel: not in the run log: D - File #1: big.log (19/0 bytes)\n");
    }
    EXPECT_EQ(readFile(dir / "VARNEL.LOG"), earlier);
    EXPECT_FALSE(fs::exists(dir / "big.log"));
}

// Overlapping starts may come in any order, but their blocks are alike, so the expected log is the
// same whichever is first. A block that is lost, torn or mixed with another changes the text.
TEST_F(RunLogTest, InstancesStartedAtOneMomentEachWriteTheirWholeBlock)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=keep.log\r\nS1=100\r\n");
    writeFile(dir / "keep.log", "kept");
    const std::string block = crlfLines({maskedHeader, separator, "O - File #1: keep.log (4/100 bytes)", separator});
    const std::string created = crlfLines(
        {maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG", "O - File #1: keep.log (4/100 bytes)", separator});
    struct Row {
        int instances;
        int rounds;
    };
    // Two instances get many rounds and eight get fewer: with the log present and missing that is
    // 2 * 60 + 2 * 10 = 140 rounds.
    for (const Row row : {Row{2, 60}, Row{8, 10}}) {
        for (const bool logExists : {true, false}) {
            for (int round = 0; round < row.rounds; ++round) {
                SCOPED_TRACE(std::to_string(row.instances) + " instances, " + (logExists ? "existing" : "missing")
                    + " run log, round " + std::to_string(round));
                const std::string earlier = logExists ? crlfLines({"earlier block"}) : "";
                fs::remove(dir / "VARNEL.LOG");
                if (logExists)
                    writeFile(dir / "VARNEL.LOG", earlier);
                for (const ProgramResult& result :
                    runTogether(row.instances, {varnelProgram().string(), "/A"}, dir.path(), noDisplay)) {
                    EXPECT_EQ(result.exitCode, 0);
                    EXPECT_EQ(result.standardError, "");
                }
                // With no log at the start, exactly one instance may create it and write the C
                // line. The others must find it there and append, so a second C line or a second
                // restart fails the comparison.
                std::string expected = logExists ? earlier + block : created;
                for (int n = 1; n < row.instances; ++n)
                    expected += block;
                // Stops at the first wrong round, so that the trace names it and later rounds do
                // not bury it.
                ASSERT_EQ(maskedLog(), expected);
            }
        }
    }
}

// A process of user nobody that takes every lock of the program's it can
// reach: the instance lock's old abstract socket name, an flock on the
// settings folder, and lock files in the private lock folders. Ends with
// the object.
class OtherUsersLocks {
public:
    // The constructor returns once the child has reported, so the locks are in place before the
    // first program starts. Check holding() before relying on them.
    explicit OtherUsersLocks(const fs::path& folder)
    {
        int ready[2];
        EXPECT_EQ(pipe(ready), 0);
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            // The group goes first: once the user is no longer root, the process may not change
            // its group. If either call fails, the child ends without a report and holding() stays
            // false.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                _exit(1);
            int taken = 0;
            const int socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
            socklen_t length = 0;
            const sockaddr_un address = abstractName(fs::canonical(folder).string() + "/VARNEL.LOG", length);
            if (bind(socketFd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
                ++taken;
            // The descriptor is left open on purpose, because an flock lasts only as long as its
            // open file does.
            const int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
            if (folderFd >= 0 && flock(folderFd, LOCK_EX) == 0)
                ++taken;
            // Root's lock folder is beyond reach: neither made nor entered.
            mkdir("/run/varnel", 0777);
            const int planted = open("/run/varnel/planted.lock", O_RDWR | O_CREAT, 0666);
            // Failure is the wanted result here. It counts as the third point, so 'y' means that
            // both locks were taken and that the folder under /run could not be used.
            if (planted < 0)
                ++taken;
            const char state = taken == 3 ? 'y' : 'n';
            (void)!write(ready[1], &state, 1);
            // Keeps the socket and the folder open until the destructor kills the process. _exit
            // is used so that the child never runs the test program's own exit handlers.
            pause();
            _exit(0);
        }
        // The parent must close its write end, or the read below would wait forever if the child
        // died before reporting. With it closed, such a death gives a read of 0 bytes.
        close(ready[1]);
        char state = 'n';
        EXPECT_EQ(read(ready[0], &state, 1), 1);
        close(ready[0]);
        m_holding = state == 'y';
    }
    ~OtherUsersLocks()
    {
        // The kernel drops the socket name and the flock when the process ends. Waiting for it
        // also keeps a zombie from staying behind.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    // A copy would kill and wait for the same process a second time.
    OtherUsersLocks(const OtherUsersLocks&) = delete;
    OtherUsersLocks& operator=(const OtherUsersLocks&) = delete;

    bool holding() const { return m_holding; }

private:
    // The abstract socket name earlier versions locked the run log with.
    static sockaddr_un abstractName(const std::string& fullPath, socklen_t& length)
    {
        std::uint64_t hash = 14695981039346656037ull;
        // Each byte is mixed in by an exclusive or and then a multiplication that wraps at 64
        // bits. The cast matters: a negative char would be sign-extended and change the upper bits
        // too.
        for (const char c : fullPath) {
            hash ^= static_cast<unsigned char>(c);
            hash *= 1099511628211ull;
        }
        char name[64];
        const int size
            = std::snprintf(name, sizeof name, "varnel-run-log-%016llx", static_cast<unsigned long long>(hash));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The zero byte left at sun_path[0] is what makes the name abstract, so the text starts at
        // index 1 and no file is made.
        std::memcpy(address.sun_path + 1, name, static_cast<std::size_t>(size));
        // The length is part of an abstract name, so it must stop after the text. The name has 15
        // characters and 16 hex digits, 31 in all; with the leading zero and the 2 bytes before
        // sun_path on Linux this gives 34. Passing the whole structure would bind a different
        // name.
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(size));
        return address;
    }

    pid_t m_pid = -1;
    bool m_holding = false;
};

TEST_F(RunLogTest, AnotherUserHoldingEveryLockNameItCanReachNeitherDelaysNorLosesABlock)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hold locks as nobody";
    // The other user must be able to open this folder to take its flock on it.
    fs::permissions(dir.path(), fs::perms::all);
    // F2 is missing, so the first start of each round writes the settings.
    const std::string settings = "[Number]\r\nNumber=2\r\n[Files]\r\nF1=keep.log\r\nS1=100\r\n";
    writeFile(dir / "keep.log", "kept");
    const OtherUsersLocks locks(dir.path());
    ASSERT_TRUE(locks.holding());
    const std::string block = crlfLines(
        {maskedHeader, separator, "O - File #1: keep.log (4/100 bytes)", "N - File #2:  (0/0 bytes)", separator});
    // Starts that overlap wait for each other, not for nobody.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        writeFile(dir / "VARNEL.INI", settings);
        // An empty log that exists keeps the C line out, so the three blocks are alike and their
        // order does not matter.
        writeFile(dir / "VARNEL.LOG", "");
        for (const ProgramResult& result : runTogether(3, {varnelProgram().string(), "/A"}, dir.path(), noDisplay)) {
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.standardError, "");
        }
        ASSERT_EQ(maskedLog(), block + block + block);
        // F2 is added once although three starts overlap: the later ones must find the name
        // already there. The rest of the settings stays as it was.
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings + "F2=\r\n");
    }
}

// Root's lock folder in every state an administrator can leave it, and a
// user's runtime place taken by another user: the lock goes to another
// place of the user's own, and four starts at once each write their block.
// Root's rows run in a mount namespace of their own with a fresh /run, so
// the machine's /run/varnel is never touched.
TEST_F(RunLogTest, LockPlaceInAnyStateLosesNoBlockOfStartsAtOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root for a mount namespace and to run as nobody";
    // Being root is not enough in some containers, so the namespace is tried once before anything
    // is built on it.
    if (runProgram({"unshare", "-m", "true"}, dir.path()).exitCode != 0)
        GTEST_SKIP() << "no mount namespace to be had here";
    // Mode 0711 lets nobody pass through to work and runtime without listing or changing the
    // folder above them.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path work = dir / "work";
    fs::create_directory(work);
    const fs::path runtime = dir / "runtime";
    fs::create_directory(runtime);
    // What the planted links lead to: a folder of the test's, so that a run
    // that followed one never changes a folder of the machine's.
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    ASSERT_EQ(chown(work.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chown(runtime.c_str(), 65534, 65534), 0);
    fs::permissions(runtime, fs::perms::owner_all);
    writeFile(work / "keep.log", "kept");
    // The test writes its files as root, so each one is handed to nobody. The program would
    // otherwise meet files that its user does not own, which is a different case.
    ASSERT_EQ(chown((work / "keep.log").c_str(), 65534, 65534), 0);
    // The first of the four deletes big.log; the others find it gone.
    const std::string deleting = crlfLines({maskedHeader, separator, "O - File #1: keep.log (4/100 bytes)",
        "D - File #2: big.log (3/1 bytes)", separator});
    const std::string block = crlfLines({maskedHeader, separator, "O - File #1: keep.log (4/100 bytes)",
        "N - File #2: big.log (0/1 bytes)", separator});
    const std::string asNobody = "setpriv --reuid=nobody --regid=nogroup --clear-groups ";
    // The starts run in the background and wait holds the script until they have ended. It gives
    // status 0 itself, so how the four fared is judged by standard error and the log.
    const std::string fourAtOnce
        = "for i in 1 2 3 4; do '" + fs::absolute(varnelProgram()).string() + "' /A & done; wait";
    struct Row {
        const char* name;
        std::string script;
    };
    // Needs the namespace that unshare makes around each script. Run without it, the mount would
    // cover the machine's own /run.
    const std::string freshRun = "mount -t tmpfs tmpfs /run && ";
    const std::string xdg = "XDG_RUNTIME_DIR='" + runtime.string() + "' ";
    // Root's rows prepare /run/varnel before the four starts. In nobody's rows root makes the
    // folder or link first and only then gives up its rights through setpriv, so what nobody finds
    // belongs to another user.
    const Row rows[] = {
        {"root, missing", freshRun + fourAtOnce},
        {"root, a link", freshRun + "ln -s '" + elsewhere.string() + "' /run/varnel && " + fourAtOnce},
        {"root, a dangling link", freshRun + "ln -s /nowhere /run/varnel && " + fourAtOnce},
        {"root, a file", freshRun + "touch /run/varnel && " + fourAtOnce},
        {"root, another user's folder", freshRun + "mkdir /run/varnel && chown nobody /run/varnel && " + fourAtOnce},
        {"root, open to all", freshRun + "mkdir -m 0777 /run/varnel && " + fourAtOnce},
        {"root, read-only /run", freshRun + "mount -o remount,ro /run && " + fourAtOnce},
        {"nobody, runtime place taken by another user",
            "mkdir -p '" + runtime.string() + "/varnel' && " + xdg + asNobody + "bash -c \"" + fourAtOnce + "\""},
        {"nobody, a link planted there",
            "ln -sfn '" + elsewhere.string() + "' '" + runtime.string() + "/varnel' && " + xdg + asNobody + "bash -c \""
                + fourAtOnce + "\""},
    };
    for (const Row& row : rows) {
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(std::string(row.name) + ", round " + std::to_string(round));
            // Removes the folder or the link itself, not what a link leads to. A real folder left
            // from the row before would make ln put its link inside it rather than in its place.
            fs::remove_all(runtime / "varnel");
            // The files are renewed in each round because the run deletes big.log and fills the
            // log.
            writeFile(work / "VARNEL.INI",
                "[Number]\r\nNumber=2\r\n[Files]\r\nF1=keep.log\r\nS1=100\r\n"
                "F2=big.log\r\nS2=1\r\n");
            writeFile(work / "big.log", "big");
            ASSERT_EQ(chown((work / "big.log").c_str(), 65534, 65534), 0);
            writeFile(work / "VARNEL.LOG", "");
            ASSERT_EQ(chown((work / "VARNEL.INI").c_str(), 65534, 65534), 0);
            ASSERT_EQ(chown((work / "VARNEL.LOG").c_str(), 65534, 65534), 0);
            const ProgramResult result = runProgram({"unshare", "-m", "bash", "-c", row.script}, work, noDisplay);
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.standardError, "");
            // The order is fixed here: the start that deletes big.log must also be the first in
            // the log. If a later start wrote its block before it, the comparison fails.
            ASSERT_EQ(withHeadersMasked(readFile(work / "VARNEL.LOG")), deleting + block + block + block);
            EXPECT_FALSE(fs::exists(work / "big.log"));
        }
    }
}

// A hard link shares the file's content, so emptying the log in place would empty archive.log too.
// The restart has to put a new file under the log's name.
TEST_F(RunLogTest, RestartKeepsWhatAHardLinkHolds)
{
    const std::string earlier = crlfLines({"earlier block"});
    writeFile(dir / "VARNEL.LOG", earlier);
    fs::create_hard_link(dir / "VARNEL.LOG", dir / "archive.log");
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\nS=0\r\n");
    runAutomatic();
    EXPECT_EQ(maskedLog(),
        crlfLines({maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG (size limit: 0 bytes)", separator}));
    EXPECT_EQ(readFile(dir / "archive.log"), earlier);
}

TEST_F(RunLogTest, LinkPlantedByAnotherUserIsNeverFollowed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link owned by nobody";
    // The target lies outside the program's folder and belongs to root, so a program that followed
    // the link would have the rights to change it.
    const TempDir elsewhere;
    const fs::path victim = elsewhere / "victim";
    const std::string small = "a small file of root\n";
    const std::string large(200, 'x');
    struct Row {
        const char* name;
        std::optional<std::string> victimContent;
        std::string limit;
    };
    // These are the three ways to write through a link: 21 bytes under a limit of 100000 would be
    // appended to, 200 bytes over a limit of 100 would be restarted, and a link that leads nowhere
    // would create its target.
    const Row rows[] = {
        {"appending to a file", small, "100000"},
        {"restarting a larger file", large, "100"},
        {"creating a file", std::nullopt, "100000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(victim);
        if (row.victimContent)
            writeFile(victim, *row.victimContent);
        fs::remove(dir / "VARNEL.LOG");
        fs::create_symlink(victim, dir / "VARNEL.LOG");
        // lchown changes the owner of the link itself, where chown would follow it to the target
        // and fail when that is missing.
        ASSERT_EQ(lchown((dir / "VARNEL.LOG").c_str(), 65534, 65534), 0);
        writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\nS=" + row.limit + "\r\n");
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.standardError.starts_with("Varnel: no run log at this start: ")) << result.standardError;
        EXPECT_EQ(fs::exists(victim), row.victimContent.has_value());
        if (row.victimContent) {
            EXPECT_EQ(readFile(victim), *row.victimContent);
        }
        EXPECT_TRUE(fs::is_symlink(dir / "VARNEL.LOG"));
    }
    // The same link owned by root, the program's own user, is followed.
    fs::remove(dir / "VARNEL.LOG");
    fs::remove(victim);
    fs::create_symlink(victim, dir / "VARNEL.LOG");
    runAutomatic();
    EXPECT_EQ(withHeadersMasked(readFile(victim)),
        crlfLines({maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG", separator}));
}

// The lines after `earlier` are whole lines of `block`, in order, and nothing else.
void expectWholeLinesOf(const std::string& log, const std::string& earlier, const std::string& block)
{
    // Must come first and end the function on failure: substr throws when the log is shorter than
    // the earlier text. The comparison is made before masking, so old content has to match byte
    // for byte.
    ASSERT_TRUE(log.starts_with(earlier)) << log;
    const std::string added = withHeadersMasked(log.substr(earlier.size()));
    // A prefix of the block that ends in a line end is a run of whole lines. An empty addition
    // passes too, for a start that had room for none.
    EXPECT_TRUE(block.starts_with(added)) << added;
    EXPECT_TRUE(added.empty() || added.ends_with("\r\n")) << added;
}

TEST_F(RunLogTest, FileSizeLimitLeavesOnlyWholeLines)
{
    const std::string earlier = crlfLines({"earlier block"});
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n");
    const std::string block = crlfLines({maskedHeader, separator, separator});
    // The log already has 15 bytes, so the first limit leaves room for nothing and the last for
    // 185. The message about missing lines is expected at every limit, so a block must stay longer
    // than 185 bytes if its text is ever changed.
    for (const long long limit : {15LL, 50LL, 100LL, 160LL, 200LL}) {
        SCOPED_TRACE(limit);
        writeFile(dir / "VARNEL.LOG", earlier);
        ProcessOptions options;
        options.extraEnv = noDisplay;
        options.fileSizeLimit = limit;
        const ProgramResult result = ProgramProcess({varnelProgram().string(), "/A"}, dir.path(), options).finish();
        EXPECT_EQ(result.exitCode, 0);
        // Writing past a file size limit raises SIGXFSZ, which ends a process by default. No
        // signal here shows that the program goes on after it.
        EXPECT_EQ(result.signal, 0);
        const std::string log = readFile(dir / "VARNEL.LOG");
        expectWholeLinesOf(log, earlier, block);
        EXPECT_NE(result.standardError.find("Varnel: lines of this start are missing from the run log "
                      + (dir / "VARNEL.LOG").string() + ": "),
            std::string::npos)
            << result.standardError;
        // The next start's block begins on a line of its own.
        runAutomatic();
        // The log as the limited start left it is now the earlier text, so the new block may not
        // repair or overwrite those lines.
        expectWholeLinesOf(readFile(dir / "VARNEL.LOG"), log, block);
        EXPECT_TRUE(maskedLog().ends_with(block));
    }
}

// A small file system of its own, unmounted when the object goes away.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const fs::path& where) : m_where(where)
    {
        fs::create_directory(where);
        // 16k is room for four pages of 4096 bytes, few enough to fill at once. Mounting fails
        // without the needed rights, which mounted() reports so that the test can be skipped.
        m_mounted = mount("varnel-test", where.c_str(), "tmpfs", 0, "size=16k") == 0;
    }
    ~SmallFileSystem()
    {
        if (m_mounted)
            umount2(m_where.c_str(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    fs::path m_where;
    bool m_mounted = false;
};

TEST_F(RunLogTest, FullDiskLeavesOnlyWholeLines)
{
    SmallFileSystem disk(dir / "disk");
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here (needs root and CAP_SYS_ADMIN)";
    const fs::path home = dir / "disk";
    writeFile(home / "VARNEL.INI", "[Number]\r\nNumber=0\r\n");
    const std::string block = crlfLines({maskedHeader, separator, separator});
    // The log's last page has this many bytes left, and the disk no page.
    for (const std::size_t left : {10u, 80u, 150u, 200u}) {
        SCOPED_TRACE(left);
        // The two taken off make room for the line end, so the file is 4096 - left bytes: with 10
        // left, 4084 letters and 2 more give 4086.
        const std::string earlier = std::string(4096 - left - 2, 'e') + "\r\n";
        writeFile(home / "VARNEL.LOG", earlier);
        {
            std::ofstream filler(home / "filler", std::ios::binary);
            const std::string page(4096, 'f');
            // The flush sends each page to the disk at once, so a full disk shows in the stream's
            // state and ends the loop. The enclosing braces close the file before the program
            // starts.
            while (filler.write(page.data(), static_cast<std::streamsize>(page.size())))
                filler.flush();
        }
        const ProgramResult result = runProgram({varnelProgram().string(), "/A"}, home, noDisplay);
        EXPECT_EQ(result.exitCode, 0);
        const std::string log = readFile(home / "VARNEL.LOG");
        expectWholeLinesOf(log, earlier, block);
        EXPECT_NE(
            result.standardError.find("Varnel: lines of this start are missing from the run log "), std::string::npos)
            << result.standardError;
        // Gives the pages back, so the next start has room for its whole block and must have
        // nothing to report.
        fs::remove(home / "filler");
        const ProgramResult next = runProgram({varnelProgram().string(), "/A"}, home, noDisplay);
        EXPECT_EQ(next.standardError, "");
        expectWholeLinesOf(readFile(home / "VARNEL.LOG"), log, block);
        EXPECT_TRUE(withHeadersMasked(readFile(home / "VARNEL.LOG")).ends_with(block));
    }
}

// The program runs as nobody on a log that belongs to root. The two modes show that the reason
// given is the real one: first the mode forbids writing, then writing is allowed but other holders
// cannot be ruled out.
TEST_F(RunLogTest, RunLogOfAnotherUserIsNamedForWhatReallyKeepsItShut)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    fs::permissions(dir.path(), fs::perms::all);
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n");
    struct Row {
        const char* name;
        fs::perms mode;
        const char* reason;
    };
    const Row rows[] = {
        {"not writable for this user", fs::perms(0644), "Permission denied"},
        {"writable, but its holders cannot be seen", fs::perms(0666),
            "whether another program holds it open cannot be told: it is not this user's own, and this user may "
            "not look at every other program's open files"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string earlier = crlfLines({"earlier block"});
        writeFile(dir / "VARNEL.LOG", earlier);
        fs::permissions(dir / "VARNEL.LOG", row.mode);
        // The groups are cleared as well, or nobody would keep the rights of root's groups.
        const ProgramResult result = runProgram(
            {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", varnelProgram().string(), "/A"},
            dir.path(), noDisplay);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError,
            "Varnel: no run log at this start: cannot open " + (dir / "VARNEL.LOG").string()
                + " for writing: " + row.reason + "\n");
        // Holds for the writable log too: when it cannot tell whether the file is in use, the
        // program writes nothing.
        EXPECT_EQ(readFile(dir / "VARNEL.LOG"), earlier);
    }
}

TEST_F(RunLogTest, StartWithoutARunLogSaysWhy)
{
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\nL=missing\\VARNEL.LOG\r\n");
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    // Only the beginning is compared, as the system's own error text follows it.
    EXPECT_TRUE(result.standardError.starts_with(
        "Varnel: no run log at this start: cannot create " + (dir / "missing" / "VARNEL.LOG").string() + ": "))
        << result.standardError;
    // With Number=0 there are no report lines to pass on, so the reason is the only line.
    EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1);
}

} // namespace
} // namespace varnel::test
