// The settings file as the real program meets it: a text editor saving it
// while a run reads it and writes its configured names back.
#include "tests/support/run_log_e2e.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

// Saves `text` the way nano and `cat >` do: the file is emptied, then
// written again in two pieces, so for a moment it is empty or half there.
bool saveInPlace(const fs::path& file, const std::string& text)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0)
        return false;
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    const std::size_t half = text.size() / 2;
    bool written = ::write(fd, text.data(), half) == static_cast<ssize_t>(half);
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    written
        = written && ::write(fd, text.data() + half, text.size() - half) == static_cast<ssize_t>(text.size() - half);
    return ::close(fd) == 0 && written;
}

class SettingsTest : public ProgramTest { };

// An editor saves in place again and again while a run reads the settings
// and writes each configured name back. Before each save it looks at the
// file: anything but its own last save means the run changed it. A run
// must never take the emptied file for the settings, nor write a value it
// read into a newer save.
TEST_F(SettingsTest, EditorSavingInPlaceDuringRunsLosesNoSetting)
{
    const std::string settings = "[Number]\r\nNumber=3\r\n[Files]\r\nF1=one.log\r\nS1=10\r\nF2=two.log\r\nS2=10\r\n"
                                 "F3=three.log\r\nS3=10\r\n[Log]\r\nL=.\\VARNEL.LOG\r\nS=100000\r\n";
    const fs::path file = dir / "VARNEL.INI";
    std::mt19937 random(16);
    int changedRuns = 0;
    constexpr int runs = 60; // a fault in one run of twenty shows in 95 of 100 test runs
    for (int run = 1; run <= runs; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        writeFile(file, settings);
        int stop[2];
        ASSERT_EQ(::pipe(stop), 0);
        const unsigned pause = random() % 3000;
        const pid_t editor = ::fork();
        if (editor == 0) {
            ::close(stop[1]);
            ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
            std::this_thread::sleep_for(std::chrono::microseconds(pause));
            int changed = 0;
            char ignored;
            for (;;) {
                const bool over = ::read(stop[0], &ignored, 1) == 0;
                if (readFile(file) != settings)
                    ++changed;
                if (over || !saveInPlace(file, settings))
                    ::_exit(std::min(changed, 100));
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        ::close(stop[0]);
        const ProgramResult result = runVarnel({"/A"});
        ::close(stop[1]);
        int status = 0;
        ::waitpid(editor, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(result.exitCode, 0) << result.standardError;
        EXPECT_EQ(WEXITSTATUS(status), 0) << "times the run had changed the editor's save";
        if (WEXITSTATUS(status) != 0)
            ++changedRuns;
    }
    EXPECT_EQ(changedRuns, 0) << "of " << runs << " runs";
}

// A settings file this user may not read is not taken for a missing one:
// the start says why and deletes nothing by defaults it does not hold.
TEST_F(SettingsTest, SettingsFileThisUserMayNotReadStopsTheStart)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another user";
    fs::permissions(dir.path(), fs::perms::all);
    const std::string settings = "[Files]\r\nF1=big.log\r\nS1=5\r\n";
    writeFile(dir / "VARNEL.INI", settings);
    fs::permissions(dir / "VARNEL.INI", fs::perms(0600));
    writeFile(dir / "big.log", "0123456789");
    fs::permissions(dir / "big.log", fs::perms::all);
    const ProgramResult result
        = runProgram({"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", varnelProgram().string(), "/A"},
            dir.path(), noDisplay);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError,
        "Varnel: cannot read " + (dir / "VARNEL.INI").string()
            + ": Permission denied; no check pass is run and no setting is written\n");
    EXPECT_EQ(readFile(dir / "big.log"), "0123456789");
    EXPECT_FALSE(fs::exists(dir / "VARNEL.LOG"));
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
}

} // namespace
} // namespace varnel::test
