// The check pass as the real program runs it: files left on disk, the run
// log's report lines and the settings file, byte for byte.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"
#include "tests/traced_run.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <regex>
#include <sstream>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

class CheckPassTest : public ProgramTest {
protected:
    void writeSettings(const std::string& files)
    {
        fs::remove(dir / "VARNEL.LOG");
        writeFile(dir / "VARNEL.INI", files);
    }
};

TEST_F(CheckPassTest, StatusLettersFollowTheTable)
{
    const std::string settings = "[Number]\r\nNumber=6\r\n[Files]\r\n"
                                 "F1=missing.log\r\nS1=5\r\nF2=greater.log\r\nS2=5\r\nF3=less.log\r\nS3=5\r\n"
                                 "F4=equal.log\r\nS4=5\r\nF5=\r\nS5=7\r\n"
                                 "F6="
        + std::string(70, 'r') + ".log\r\nS6=100000\r\nY6=9\r\n";
    struct Row {
        const char* name;
        std::vector<std::string> args;
        char greaterLetter;
    };
    const Row rows[] = {{"deleting", {"/A"}, 'D'}, {"test switch", {"/T"}, ' '}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSettings(settings);
        writeFile(dir / "greater.log", "0123456789");
        writeFile(dir / "less.log", "012");
        writeFile(dir / "equal.log", "01234");
        writeFile(dir / (std::string(70, 'r') + ".log"), "1234");
        const ProgramResult result = runVarnel(row.args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(reportLines(),
            crlfLines({
                "N - File #1: missing.log (0/5 bytes)",
                std::string(1, row.greaterLetter) + " - File #2: greater.log (10/5 bytes)",
                "O - File #3: less.log (3/5 bytes)", "  - File #4: equal.log (5/5 bytes)",
                "N - File #5:  (0/7 bytes)", // two blanks after the colon
                "O - File #6: " + std::string(67, 'r'), // cut at 80 characters
            }));
        EXPECT_EQ(fs::exists(dir / "greater.log"), row.greaterLetter == ' ');
        EXPECT_EQ(readFile(dir / "less.log"), "012");
        EXPECT_EQ(readFile(dir / "equal.log"), "01234");
        // Every F key is written back as it was: the file stays byte for byte.
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
    }
}

// Today by the machine's local clock.
sys_days localToday()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return sys_days{year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)}
        / day{static_cast<unsigned>(local.tm_mday)}};
}

TEST_F(CheckPassTest, DatedDefinitionsProbeTheDailyLogOfDaysAgo)
{
    expectDatedDefinitionsProbeTheDailyLogOfDaysAgo(localToday());
}

TEST_F(CheckPassTest, HeldReadOnlyAndDirectoryFilesGiveNAndStay)
{
    writeSettings(
        "[Number]\r\nNumber=4\r\n[Files]\r\nF1=read.log\r\nF2=written.log\r\nF3=read-only.log\r\nF4=folder\r\n");
    for (const char* name : {"read.log", "written.log", "read-only.log"})
        writeFile(dir / name, "0123456789");
    fs::permissions(dir / "read-only.log", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory(dir / "folder");
    {
        HoldingProcess reader(dir / "read.log", O_RDONLY);
        HoldingProcess writer(dir / "written.log", O_WRONLY | O_APPEND);
        ASSERT_TRUE(reader.holding() && writer.holding());
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        // Each held file names its holder, so a scheduled run's mail says who,
        // and every other file that stays says why, by its absolute name.
        const std::string at = "Varnel: " + dir.path().string() + "/";
        const std::regex holders(at + "read\\.log is held open by PID [0-9]+ \\(check_pass_e2e_\\)\n" + at
            + "written\\.log is held open by PID [0-9]+ \\(check_pass_e2e_\\)\n" + at
            + "read-only\\.log is reported N: it has no write permission bit\n" + at
            + "folder is reported N: it is a directory\n");
        EXPECT_TRUE(std::regex_match(result.standardError, holders)) << result.standardError;
    }
    EXPECT_EQ(reportLines(),
        crlfLines({"N - File #1: read.log (0/0 bytes)", "N - File #2: written.log (0/0 bytes)",
            "N - File #3: read-only.log (0/0 bytes)", "N - File #4: folder (0/0 bytes)"}));
    for (const char* name : {"read.log", "written.log", "read-only.log"})
        EXPECT_EQ(readFile(dir / name), "0123456789") << name;
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST_F(CheckPassTest, FilesOfTheKernelsOwnFileSystemsGiveNWithoutAnyOpenForWriting)
{
    // Writable ones among them, where an open for writing would be a request
    // to the kernel; those this machine lacks are left out.
    std::vector<std::string> names;
    for (const char* name : {"/proc/self/mem", "/proc/sys/vm/overcommit_memory", "/sys/kernel/profiling",
             "/sys/fs/cgroup/cpu/notify_on_release", "/sys/fs/cgroup/cgroup.subtree_control"})
        if (fs::exists(name))
            names.emplace_back(name);
    ASSERT_GE(names.size(), 2u);
    std::string settings = "[Number]\r\nNumber=" + std::to_string(names.size()) + "\r\n[Files]\r\n";
    std::string expected;
    for (std::size_t n = 1; n <= names.size(); ++n) {
        settings += "F" + std::to_string(n) + "=" + names[n - 1] + "\r\nS" + std::to_string(n) + "=-1\r\n";
        expected += "N - File #" + std::to_string(n) + ": " + names[n - 1] + " (0/-1 bytes)\r\n";
    }
    writeSettings(settings);
    const fs::path trace = dir / "opens.trace";
    const ProgramResult result = runProgram(
        {"strace", "-f", "-qq", "-o", trace.string(), "-e", "trace=open,openat", varnelProgram().string(), "/A"},
        dir.path(), tracedEnvironment());
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(reportLines(), expected);
    std::istringstream opens(readFile(trace));
    for (std::string line; std::getline(opens, line);)
        for (const std::string& name : names)
            if (line.find('"' + name + '"') != std::string::npos) {
                EXPECT_TRUE(line.find("O_RDWR") == std::string::npos && line.find("O_WRONLY") == std::string::npos)
                    << line;
            }
}

// A family's folder is listed once per definition however many files it
// holds, and not at all by a definition without A; the listing reads the
// folder's entries, never each name again.
TEST_F(CheckPassTest, AFamilyFolderIsListedOncePerDefinition)
{
    fs::create_directory(dir / "logs");
    for (int day = 1; day <= 28; ++day)
        writeFile(
            dir / "logs" / ("app-2025-02-" + std::string(day < 10 ? "0" : "") + std::to_string(day) + ".log"), "");
    struct Row {
        const char* name;
        std::string dated;
        int listings;
    };
    const Row rows[] = {
        {"without A", "D1=30\r\nP1=%Y-%m-%d.log\r\n", 0},
        {"with A", "D1=30\r\nP1=%Y-%m-%d.log\r\nA1=1\r\n", 1},
        {"two definitions with A", "D1=30\r\nP1=%Y-%m-%d.log\r\nA1=1\r\nP2=%Y-%m-%d.log\r\nA2=1\r\n", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSettings("[Number]\r\nNumber=2\r\n[Files]\r\nF1=logs\\app-\r\nY1=1\r\nF2=logs\\app-\r\nY2=3\r\n[Dated]\r\n"
            + row.dated);
        const fs::path trace = dir / "opens.trace";
        const ProgramResult result = runProgram({"strace", "-f", "-qq", "-o", trace.string(), "-e",
                                                    "trace=open,openat,getdents64", varnelProgram().string(), "/T"},
            dir.path(), tracedEnvironment());
        EXPECT_EQ(result.exitCode, 0);
        int listings = 0;
        std::istringstream calls(readFile(trace));
        for (std::string line; std::getline(calls, line);)
            if (line.find("\"logs\"") != std::string::npos && line.find("O_DIRECTORY") != std::string::npos)
                ++listings;
        EXPECT_EQ(listings, row.listings) << readFile(trace);
        // Every file of February 2025 is older than the age, and empty: each
        // gets its line from each definition with A, and stays.
        const std::string log = readFile(dir / "VARNEL.LOG");
        int older = 0;
        for (std::size_t at = 0; (at = log.find("  - File #", at)) != std::string::npos; ++at)
            older += std::string_view(log).substr(at + 13).starts_with("logs\\app-2025-02-") ? 1 : 0;
        EXPECT_EQ(older, 28 * row.listings) << log;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "logs"), fs::directory_iterator{}), 28);
    }
}

// What a scheduled run costs beyond its safety steps: the settings file is
// opened and read once, with no look at its name besides, and a lease break
// is kept quiet once for the whole process, not once a descriptor.
TEST_F(CheckPassTest, ScheduledRunReadsTheSettingsFileOnceWithoutFurtherLooks)
{
    writeSettings("[Number]\r\nNumber=2\r\n[Files]\r\nF1=big.log\r\nS1=3\r\nF2=small.log\r\nS2=100\r\n");
    writeFile(dir / "big.log", "0123456789");
    writeFile(dir / "small.log", "0123456789");
    const fs::path trace = dir / "calls.trace";
    const ProgramResult result = runProgram(
        {"strace", "-f", "-qq", "-o", trace.string(), "-e", "trace=%file,read,fcntl", varnelProgram().string(), "/A"},
        dir.path(), tracedEnvironment());
    EXPECT_EQ(result.exitCode, 0) << result.standardError;
    EXPECT_EQ(reportLines(), crlfLines({"D - File #1: big.log (10/3 bytes)", "O - File #2: small.log (10/100 bytes)"}));
    int settingsCalls = 0;
    int settingsOpens = 0;
    std::istringstream calls(readFile(trace));
    for (std::string line; std::getline(calls, line);) {
        EXPECT_EQ(line.find("F_SETSIG"), std::string::npos) << line;
        if (line.find("VARNEL.INI\"") == std::string::npos)
            continue;
        ++settingsCalls;
        settingsOpens += line.find("open") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(settingsOpens, 1);
    EXPECT_EQ(settingsCalls, 1) << "only the open names the file";
}

TEST_F(CheckPassTest, ThreeGibibyteFileIsDeletedAndReportedWithItsRealSize)
{
    writeSettings("[Files]\r\nF1=sparse.log\r\nS1=2147483648\r\n");
    writeFile(dir / "sparse.log", "");
    fs::resize_file(dir / "sparse.log", std::uintmax_t{3} << 30);
    runAutomatic();
    EXPECT_EQ(reportLines(), crlfLines({"D - File #1: sparse.log (3221225472/2147483648 bytes)"}));
    EXPECT_FALSE(fs::exists(dir / "sparse.log"));
}

TEST_F(CheckPassTest, NameLongerThanItsFieldIsNeverOpenedNorWrittenBack)
{
    const std::string name(120, 'n');
    const std::string settings = "[Files]\r\nF1=" + name + "\r\n";
    writeSettings(settings);
    writeFile(dir / name.substr(0, 100), "the file the cut name would lead to");
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError,
        "Varnel: definition 1 is reported N: its name is longer than 100 characters (F1 "
        "of [Files]), so it would name another file\n");
    EXPECT_EQ(reportLines(), crlfLines({"N - File #1: " + std::string(67, 'n')}));
    EXPECT_EQ(readFile(dir / name.substr(0, 100)), "the file the cut name would lead to");
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
}

TEST_F(CheckPassTest, NameThatIsASymbolicLinkIsMeasuredButNothingIsDeleted)
{
    const std::string settings = "[Files]\r\nF1=link.log\r\nS1=3\r\n";
    writeSettings(settings);
    writeFile(dir / "real.log", "0123456789");
    fs::create_symlink("real.log", dir / "link.log");
    runAutomatic();
    EXPECT_EQ(reportLines(), crlfLines({"  - File #1: link.log (10/3 bytes)"}));
    EXPECT_TRUE(fs::is_symlink(dir / "link.log"));
    EXPECT_EQ(readFile(dir / "real.log"), "0123456789");
}

TEST_F(CheckPassTest, LinkThatAnotherUserMadeOnTheWayStopsARootRun)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to let another user make a link";
    // pub belongs to nobody, who makes sub a link to root's own folder.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::create_directory(dir / "pub");
    ASSERT_EQ(chown((dir / "pub").c_str(), 65534, 65534), 0);
    fs::create_directory(dir / "root-only");
    fs::permissions(dir / "root-only", fs::perms::owner_all);
    const ProgramResult planted = runProgram({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "ln",
                                                 "-s", (dir / "root-only").string(), (dir / "pub" / "sub").string()},
        dir.path(), noDisplay);
    ASSERT_EQ(planted.exitCode, 0) << planted.standardError;
    std::string lines;
    for (int n = 0; n < 1000; ++n)
        lines += "root's own line " + std::to_string(n) + "\n";
    writeFile(dir / "root-only" / "f.log", lines);
    const std::string configured = (dir / "pub" / "sub" / "f.log").string();
    const std::string line = "Varnel: " + configured + " is not followed: " + (dir / "pub" / "sub").string()
        + ", a symbolic link of user nobody (UID 65534), which belongs neither to root nor to this user\n";
    struct Row {
        const char* name;
        std::string trim;
        bool held;
    };
    const Row rows[] = {
        {"deleting", "", false},
        {"trimming a held log", "[Trim]\r\nT1=100\r\n", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeSettings("[Files]\r\nF1=" + configured + "\r\nS1=1000\r\n" + row.trim);
        std::optional<HoldingProcess> writer;
        if (row.held)
            writer.emplace(dir / "root-only" / "f.log", O_WRONLY | O_APPEND);
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError, line);
        EXPECT_EQ(reportLines(), crlfLines({"N - File #1: " + configured + " (0/1000 bytes)"}));
        EXPECT_EQ(readFile(dir / "root-only" / "f.log"), lines);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir / "root-only"), fs::directory_iterator()), 1);
    }
    // A set-aside file behind the link is neither put back nor deleted.
    fs::rename(dir / "root-only" / "f.log", dir / "root-only" / "f.log.varnel-deleting");
    writeSettings("[Files]\r\nF1=" + configured + "\r\nS1=1000\r\n");
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.standardError, line);
    EXPECT_EQ(reportLines(), crlfLines({"N - File #1: " + configured + " (0/1000 bytes)"}));
    EXPECT_FALSE(fs::exists(dir / "root-only" / "f.log"));
    EXPECT_EQ(readFile(dir / "root-only" / "f.log.varnel-deleting"), lines);
}

TEST_F(CheckPassTest, WhatIsNotVarnelsOwnUnderTheSetAsideNameIsLeftAloneAndTheFileStillDeleted)
{
    writeSettings("[Files]\r\nF1=f.log\r\nS1=5\r\n");
    writeFile(dir / "f.log", "0123456789");
    ASSERT_EQ(mkfifo((dir / "f.log.varnel-deleting").c_str(), 0666), 0);
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError,
        "Varnel: left " + (dir / "f.log.varnel-deleting").string()
            + " alone: it is a FIFO, not a file that Varnel set aside\n");
    EXPECT_EQ(reportLines(), crlfLines({"D - File #1: f.log (10/5 bytes)"}));
    EXPECT_FALSE(fs::exists(dir / "f.log"));
    EXPECT_TRUE(fs::is_fifo(dir / "f.log.varnel-deleting"));
    EXPECT_FALSE(fs::exists(dir / "f.log.varnel-deleting-2"));
}

// The sizes that `pattern`'s first group finds in `text`, added up.
std::int64_t sumOfSizes(const std::string& text, const std::regex& pattern)
{
    std::int64_t sum = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        sum += std::stoll((*it)[1]);
    return sum;
}

// The sizes of the files the run log reports as deleted, added up.
std::int64_t deletedBytes(const std::string& log)
{
    return sumOfSizes(log, std::regex(R"(D - File #1: \S+ \((\d+)/0 bytes\))"));
}

// The sizes of the files that a run deleted as another run's leftover,
// from the lines saying so on standard error.
std::int64_t leftoverBytes(const std::string& messages)
{
    return sumOfSizes(messages, std::regex(R"(Varnel: deleted \S+ \((\d+) bytes\), left by an earlier run)"));
}

// The bytes of every file in `directory` but the program's own.
std::int64_t bytesOnDisk(const fs::path& directory)
{
    std::int64_t sum = 0;
    for (const auto& entry : fs::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with("VARNEL."))
            sum += static_cast<std::int64_t>(fs::file_size(entry.path()));
    }
    return sum;
}

TEST_F(CheckPassTest, WriterInATightLoopNeverLosesALine)
{
    int deletions = 0;
    // Without a pause the file changes between every measurement and its
    // deletion; the pauses (the writer's pace, no synchronisation) leave it
    // still long enough to be deleted now and then.
    for (const auto pause : {0us, 100us, 1000us}) {
        SCOPED_TRACE(pause.count());
        writeSettings("[Files]\r\nF1=live.log\r\nS1=0\r\n");
        fs::remove(dir / "live.log");
        std::atomic<bool> stop = false;
        std::int64_t written = 0;
        const std::string path = (dir / "live.log").string();
        std::thread writer([&] {
            const std::string line = "a line\n";
            while (!stop) {
                const int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
                if (fd >= 0 && write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()))
                    written += static_cast<std::int64_t>(line.size());
                if (fd >= 0)
                    close(fd);
                if (pause > 0us)
                    std::this_thread::sleep_for(pause);
            }
        });
        std::string messages;
        // Sixty starts at each pace: a loss in one start of twenty would show.
        for (int round = 0; round < 60; ++round) {
            const ProgramResult result = runVarnel({"/A"});
            EXPECT_EQ(result.exitCode, 0);
            // The lines allowed: the writer made a new file while the old
            // one was checked, so the old one stays beside it, and the next
            // run deletes it; or the writer reached the old file only as it
            // was unlinked, and its line was added to the new one; or the
            // file was held, and who held it is named.
            EXPECT_TRUE(result.standardError.empty() || result.standardError.find("; kept as ") != std::string::npos
                || result.standardError.find(", left by an earlier run") != std::string::npos
                || result.standardError.find(" while it was deleted; ") != std::string::npos
                || result.standardError.starts_with("Varnel: " + (dir / "live.log").string() + " is held open by "))
                << result.standardError;
            messages += result.standardError;
        }
        stop = true;
        writer.join();
        const std::string log = readFile(dir / "VARNEL.LOG");
        // Every byte written is either on disk or in a file deleted with the
        // size it had when it was measured.
        EXPECT_EQ(deletedBytes(log) + leftoverBytes(messages) + bytesOnDisk(dir.path()), written);
        for (std::size_t at = log.find("D - File #1"); at != std::string::npos; at = log.find("D - File #1", at + 1))
            ++deletions;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (!entry.path().filename().string().starts_with("VARNEL."))
                fs::remove(entry.path());
    }
    EXPECT_GT(deletions, 0) << "the writer left no moment free";
}

TEST_F(CheckPassTest, FileSwappedInUnderTheNameIsNeverDeletedUnmeasured)
{
    writeSettings("[Files]\r\nF1=a.log\r\nS1=10\r\n");
    const std::string large(20, 'L');
    const std::string small = "small";
    int deletions = 0;
    // Enough rounds that a wrong deletion in one of twenty would show.
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        fs::remove(dir / "VARNEL.LOG");
        writeFile(dir / "a.log", large);
        writeFile(dir / "b.log", small);
        std::atomic<bool> stop = false;
        std::thread swapper([&] {
            const std::string a = (dir / "a.log").string(), b = (dir / "b.log").string();
            while (!stop)
                renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE);
        });
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        // A swap between the look and the open gives "N", which says so.
        const std::string swapped
            = "Varnel: " + (dir / "a.log").string() + " is reported N: replaced by another file meanwhile\n";
        EXPECT_TRUE(result.standardError.empty() || result.standardError == swapped) << result.standardError;
        stop = true;
        swapper.join();
        // The small file is under its limit: whatever was measured, it stays.
        const std::string log = maskedLog();
        const bool deleted = log.find("D - File #1: a.log (20/10 bytes)") != std::string::npos;
        deletions += deleted ? 1 : 0;
        std::vector<std::string> left;
        for (const char* name : {"a.log", "b.log"})
            if (fs::exists(dir / name))
                left.push_back(readFile(dir / name));
        std::sort(left.begin(), left.end());
        const std::vector<std::string> expected
            = deleted ? std::vector<std::string>{small} : std::vector<std::string>{large, small};
        EXPECT_EQ(left, expected) << log;
    }
    EXPECT_GT(deletions, 0);
}

TEST_F(CheckPassTest, UserWhoCannotSeeOtherUsersProcessesDeletesNoFileOfTheirs)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    fs::permissions(dir.path(), fs::perms::all);
    std::string settings = "[Number]\r\nNumber=5\r\n[Files]\r\n";
    for (int n = 1; n <= 5; ++n)
        settings += "F" + std::to_string(n) + "=f" + std::to_string(n) + ".log\r\n";
    writeSettings(settings);
    fs::permissions(dir / "VARNEL.INI", fs::perms::all);
    for (int n = 1; n <= 5; ++n) {
        writeFile(dir / ("f" + std::to_string(n) + ".log"), "0123456789");
        fs::permissions(dir / ("f" + std::to_string(n) + ".log"), fs::perms::all);
    }
    // f1 is held by root, f2 by a root writer, f3 by nobody; f4 is its own;
    // f5 is root's and held by nobody at all.
    ASSERT_EQ(chown((dir / "f4.log").c_str(), 65534, 65534), 0);
    HoldingProcess reader(dir / "f1.log", O_RDONLY);
    HoldingProcess writer(dir / "f2.log", O_WRONLY | O_APPEND);
    HoldingProcess ownReader(dir / "f3.log", O_RDONLY, 65534);
    ASSERT_TRUE(reader.holding() && writer.holding() && ownReader.holding());
    const ProgramResult result
        = runProgram({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", varnelProgram().string(), "/A"},
            dir.path(), noDisplay);
    EXPECT_EQ(result.exitCode, 0);
    // Root's holders cannot be seen by nobody, nor whether the file is held
    // at all: that is what is said, not that someone holds it.
    const std::string at = "Varnel: " + dir.path().string() + "/";
    const std::string unknown = " is left alone: whether another program holds it open cannot be told: it is not this "
                                "user's own, and this user may not look at every other program's open files\n";
    const std::regex holders(at + "f3\\.log is held open by PID [0-9]+ \\(check_pass_e2e_\\)\n");
    const std::string said = result.standardError;
    const std::size_t third = said.find(at + "f3.log");
    ASSERT_NE(third, std::string::npos) << said;
    const std::size_t fourth = said.find('\n', third) + 1;
    EXPECT_EQ(said.substr(0, third), at + "f1.log" + unknown + at + "f2.log" + unknown);
    EXPECT_TRUE(std::regex_match(said.substr(third, fourth - third), holders)) << said;
    EXPECT_EQ(said.substr(fourth), at + "f5.log" + unknown);
    EXPECT_EQ(reportLines(),
        crlfLines({"N - File #1: f1.log (0/0 bytes)", "N - File #2: f2.log (0/0 bytes)",
            "N - File #3: f3.log (0/0 bytes)", "D - File #4: f4.log (10/0 bytes)", "N - File #5: f5.log (0/0 bytes)"}));
    for (const int n : {1, 2, 3, 5})
        EXPECT_EQ(readFile(dir / ("f" + std::to_string(n) + ".log")), "0123456789");
}

TEST_F(CheckPassTest, RootRunNamesEveryHolderEvenItself)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hold a file as another user";
    // The run log named as a file to clean is held by the run itself.
    writeSettings("[Number]\r\nNumber=2\r\n[Files]\r\nF1=VARNEL.LOG\r\nS1=1\r\nF2=held.log\r\n");
    writeFile(dir / "VARNEL.LOG", "");
    writeFile(dir / "held.log", "0123456789");
    HoldingProcess otherUser(dir / "held.log", O_RDONLY, 65534);
    ASSERT_TRUE(otherUser.holding());
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    const std::string at = "Varnel: " + dir.path().string() + "/";
    const std::regex holders(at + "VARNEL\\.LOG is held open by PID [0-9]+ \\(varnel\\)\n" + at
        + "held\\.log is held open by PID [0-9]+ \\(check_pass_e2e_\\)\n");
    EXPECT_TRUE(std::regex_match(result.standardError, holders)) << result.standardError;
}

// Waits until something in the watched directory is deleted; false after
// half a minute without one.
bool awaitDeletion(int watch)
{
    pollfd event{watch, POLLIN, 0};
    if (poll(&event, 1, 30000) != 1)
        return false;
    alignas(inotify_event) char buffer[4096];
    return read(watch, buffer, sizeof buffer) > 0;
}

TEST_F(CheckPassTest, EndSignalsDuringThePassWaitUntilItsBlockIsComplete)
{
    std::string settings = "[Number]\r\nNumber=15\r\n[Files]\r\n";
    for (int n = 1; n <= 15; ++n)
        settings += "F" + std::to_string(n) + "=f" + std::to_string(n) + ".log\r\n";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        // Sixty of each: a lost report line in one of twenty would show.
        for (int round = 0; round < 60; ++round) {
            SCOPED_TRACE("signal " + std::to_string(signal) + ", round " + std::to_string(round));
            writeSettings(settings);
            for (int n = 1; n <= 15; ++n)
                writeFile(dir / ("f" + std::to_string(n) + ".log"), "x");
            const int watch = inotify_init1(IN_CLOEXEC);
            ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_DELETE), 0);
            ProcessOptions options;
            options.extraEnv = noDisplay;
            ProgramProcess program({varnelProgram().string(), "/A"}, dir.path(), options);
            // The first deletion: the pass is under way.
            ASSERT_TRUE(awaitDeletion(watch));
            kill(program.pid(), signal);
            const ProgramResult result = program.finish();
            close(watch);
            EXPECT_TRUE(result.signal == signal || result.exitCode == 0);
            const std::string log = maskedLog();
            EXPECT_TRUE(log.ends_with(separator + "\r\n")) << log;
            for (int n = 1; n <= 15; ++n) {
                const std::string name = "f" + std::to_string(n) + ".log";
                if (!fs::exists(dir / name)) {
                    EXPECT_NE(log.find("D - File #" + std::to_string(n) + ": " + name + " (1/0 bytes)\r\n"),
                        std::string::npos)
                        << log;
                }
            }
        }
    }
}

} // namespace
} // namespace varnel::test
