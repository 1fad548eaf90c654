#include "platform/posix/program_starter.hpp"
#include "platform/program_starter.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sys/wait.h>
#include <thread>

namespace varnel::platform {
namespace {

struct CommandRow {
    const char* name;
    const char* commandLine;
    std::vector<std::string> argv;
};

TEST(HostCommandTest, MapsNotepadToTheDefaultApplication)
{
    const std::vector<CommandRow> rows = {
        {"settings file", "notepad.exe .\\VARNEL.INI", {"xdg-open", "./VARNEL.INI"}},
        {"readme", "notepad.exe .\\readme.txt", {"xdg-open", "./readme.txt"}},
        {"any case and directory", "C:\\WINDOWS\\NOTEPAD.EXE   c:\\x\\y z.log ", {"xdg-open", "c:/x/y z.log"}},
        {"other program kept as written", "gedit a\\b", {"gedit", "a\\b"}},
        {"blank line", "  \t ", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(hostCommand(row.commandLine), row.argv);
    }
}

// A stand-in for xdg-open first on PATH, recording its arguments; the
// starter must run it with exactly the file, without a shell, and reap it.
TEST(SystemProgramStarterTest, StartsDetachedWithAnArgumentVector)
{
    test::TempDir dir;
    const auto record = dir / "record.txt";
    const auto standIn = dir / "xdg-open";
    test::writeFile(standIn,
        "#!/bin/sh\nprintf '%s|' \"$@\" > '" + record.string() + ".tmp'\nmv '" + record.string() + ".tmp' '"
            + record.string() + "'\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);

    SystemProgramStarter starter;
    EXPECT_FALSE(starter.run("notepad.exe .\\a b;$(touch x).txt").has_value());
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    setenv("PATH", oldPath.c_str(), 1);

    ASSERT_TRUE(std::filesystem::exists(record));
    // The rest of the line is one file name, and no shell ever reads it.
    EXPECT_EQ(test::readFile(record), "./a b;$(touch x).txt|");
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    // The middle child has been reaped and the program is not our child.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// The program ignores a closed pipe, a file past its size limit and lease
// breaks for itself; an editor it starts must not inherit that.
TEST(SystemProgramStarterTest, StartedProgramGetsTheSignalsThisOneIgnoresAtTheirDefault)
{
    test::TempDir dir;
    const auto record = dir / "ignored.txt";
    const auto standIn = dir / "xdg-open";
    test::writeFile(standIn,
        "#!/bin/sh\nsed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status > '" + record.string() + ".tmp'\nmv '"
            + record.string() + ".tmp' '" + record.string() + "'\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (dir.path().string() + ":" + oldPath).c_str(), 1);
    const std::array ignored = {SIGPIPE, SIGXFSZ, SIGIO};
    std::array<void (*)(int), 3> before{};
    for (std::size_t i = 0; i < ignored.size(); ++i)
        before[i] = std::signal(ignored[i], SIG_IGN);

    SystemProgramStarter starter;
    EXPECT_FALSE(starter.run("notepad.exe x.txt").has_value());
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    for (std::size_t i = 0; i < ignored.size(); ++i)
        std::signal(ignored[i], before[i]);
    setenv("PATH", oldPath.c_str(), 1);

    ASSERT_TRUE(std::filesystem::exists(record));
    const unsigned long long mask = std::stoull(test::readFile(record), nullptr, 16);
    for (const int signal : ignored)
        EXPECT_EQ(mask & (1ULL << (signal - 1)), 0U) << "signal " << signal << " is still ignored";
}

// The opener as the stand-in first on PATH makes it: missing (an empty
// folder alone on PATH), failing at once, or running on as an editor does.
// What the window shows comes from the failure, with the file's absolute
// path; a program still running after the short wait has started.
TEST(SystemProgramStarterTest, AnOpenerThatIsMissingOrFailsAtOnceIsReportedWithTheFilesPath)
{
    struct Row {
        const char* name;
        const char* standIn; // empty: no opener on PATH at all
        std::optional<std::string> reason;
    };
    const std::vector<Row> rows = {
        {"missing", "", "xdg-open was not found (it comes with the package xdg-utils)"},
        {"no application for the file", "#!/bin/sh\nexit 3\n", "xdg-open ended at once with exit status 3"},
        {"killed at once", "#!/bin/sh\nkill -9 $$\n", "xdg-open was ended by a signal at once"},
        {"started and ended well", "#!/bin/sh\nexit 0\n", std::nullopt},
        {"still running", "#!/bin/sh\nexec /bin/sleep 2\n", std::nullopt},
    };
    test::TempDir dir;
    const test::CurrentDir here(dir.path());
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto bin = dir / "bin";
        std::filesystem::remove_all(bin);
        std::filesystem::create_directory(bin);
        if (row.standIn[0] != '\0') {
            test::writeFile(bin / "xdg-open", row.standIn);
            std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
        }
        setenv("PATH", bin.c_str(), 1);
        SystemProgramStarter starter;
        const auto start = std::chrono::steady_clock::now();
        const auto failure = starter.run("notepad.exe .\\logs\\VARNEL.LOG");
        const auto waited = std::chrono::steady_clock::now() - start;
        setenv("PATH", oldPath.c_str(), 1);
        // The window waits for no more than a moment.
        EXPECT_LT(waited, std::chrono::seconds(1));
        EXPECT_EQ(failure.has_value(), row.reason.has_value());
        if (failure && row.reason) {
            EXPECT_EQ(failure->reason, *row.reason);
            EXPECT_EQ(failure->target, (dir.path() / "logs/VARNEL.LOG").string());
        }
    }
}

TEST(SystemProgramStarterTest, MissingProgramIsReportedByItsName)
{
    SystemProgramStarter starter;
    const auto failure = starter.run("no-such-program-anywhere-xyz arg");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->reason, "no-such-program-anywhere-xyz was not found");
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

} // namespace
} // namespace varnel::platform
