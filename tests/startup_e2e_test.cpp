// The start-up sequence seen from outside: the real program in a temporary
// directory, without a display.
#include "tests/support/e2e_environment.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/run_log_e2e.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

// Each test puts its input files in a temporary directory, runs the real program there to its end
// and judges it by exit code, output streams and the files left behind. GoogleTest builds a new
// fixture for each test, so no file passes from one test to the next. Rows within a test share the
// directory, so a loop writes again whatever an earlier run may have changed or deleted. The last
// two tests start ProgramProcess themselves because they need options that runVarnel does not
// take.
class StartupTest : public ::testing::Test {
protected:
    // `args` leaves out the program's own path, which goes in front as argv[0]; an empty `args` is
    // a start without parameters.
    ProgramResult runVarnel(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{varnelProgram().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, dir.path(), noDisplay);
    }

    TempDir dir;
};

TEST_F(StartupTest, AutomaticRunWithoutSettingsFileReadsTheDefaults)
{
    // A missing settings file counts as a normal start, so standard error must stay empty.
    const auto result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    // Definition 1 is visited with an empty name and its F1 key written back;
    // an automatic run writes nothing else.
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=\r\n");
    EXPECT_TRUE(fs::exists(dir / "VARNEL.LOG"));
}

TEST_F(StartupTest, NumberInUseAboveFifteenIsRefusedWithNothingWritten)
{
    // 15.5 must not be cut to 15 before the comparison, 2e1 must be read as 20 rather than 2, and
    // 1e400, too large for a double, must still count as above 15.
    for (const char* number : {"16", "15.5", "2e1", "1e400"}) {
        for (const char* parameter : {"/A", ""}) {
            SCOPED_TRACE(std::string(number) + " with '" + parameter + "'");
            const std::string settings
                = "; kept\r\n[Number]\r\nNumber=" + std::string(number) + "\r\n[Files]\r\nF1=big.log\r\nS1=1\r\n";
            writeFile(dir / "VARNEL.INI", settings);
            // These 18 bytes exceed S1=1, so a pass would delete the file; finding it afterwards
            // shows that the refusal came first.
            writeFile(dir / "big.log", "more than one byte");
            // "" stands for no parameter at all, not for an empty one, which
            // OnlyTheFirstParameterCounts covers.
            const auto result
                = runVarnel(*parameter ? std::vector<std::string>{parameter} : std::vector<std::string>{});
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.standardError, "Invalid number of files to check! (max. 15)\n");
            EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
            EXPECT_FALSE(fs::exists(dir / "VARNEL.LOG"));
            EXPECT_TRUE(fs::exists(dir / "big.log"));
        }
    }
}

TEST_F(StartupTest, FifteenPassesAndTheRunGoesOn)
{
    // The limit itself is allowed, also when written with a decimal point.
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=15.0\r\n");
    const auto result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(fs::exists(dir / "VARNEL.LOG"));
}

// The flags are separate because a run that is not automatic still makes its pass before it tries
// to open the window.
struct ParameterRow {
    const char* name;
    std::vector<std::string> args;
    bool automatic; // ends after the pass, silently
    bool deletes;
};

TEST_F(StartupTest, OnlyTheFirstParameterCounts)
{
    const ParameterRow rows[] = {
        {"automatic", {"/A"}, true, true},
        {"automatic lower case", {"/a"}, true, true},
        {"comma ends the parameter", {"/A,x"}, true, true},
        {"second slash ends it", {"/A/T"}, true, true},
        {"trailing letter", {"/Ax"}, false, true},
        {"blank after the slash", {"/", "A"}, false, true},
        {"parameter before the switch", {"x", "/A"}, false, true},
        {"test then automatic", {"/T", "/A"}, false, false},
        {"automatic then test", {"/A", "/T"}, true, true},
        {"empty parameter before the switch", {"", "/A"}, false, true},
        {"switch with a blank inside one parameter", {"/A x"}, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=app.log\r\nS1=3\r\n");
        // Four bytes against S1=3 put the file over its limit, so it goes in every row but the one
        // that starts with /T.
        writeFile(dir / "app.log", "four");
        const auto result = runVarnel(row.args);
        EXPECT_EQ(result.exitCode, 0);
        // Without a display the window cannot open, yet the exit code stays 0; only the start of
        // the message is compared.
        if (row.automatic)
            EXPECT_EQ(result.standardError, "");
        else
            EXPECT_TRUE(result.standardError.starts_with(noWindowLine)) << result.standardError;
        EXPECT_EQ(fs::exists(dir / "app.log"), !row.deletes);
        // Without a window nothing but the pass's F1 is written back.
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=app.log\r\nS1=3\r\n");
    }
}

TEST_F(StartupTest, HelpAndVersionRunNoPass)
{
    const std::string settings = "[Files]\r\nF1=app.log\r\n";
    writeFile(dir / "VARNEL.INI", settings);
    writeFile(dir / "app.log", "over the limit of 0");
    for (const char* request : {"--help", "/?"}) {
        SCOPED_TRACE(request);
        const auto help = runVarnel({request});
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_TRUE(help.standardOutput.starts_with("Usage: varnel [/A | /T | --help | /? | --version]\n"))
            << help.standardOutput;
        EXPECT_TRUE(help.standardOutput.ends_with(" See varnel(1).\n")) << help.standardOutput;
        EXPECT_EQ(help.standardError, "");
    }
    const auto version = runVarnel({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // regex_match must cover the whole output, so any extra line fails.
    EXPECT_TRUE(std::regex_match(version.standardOutput, std::regex("varnel \\d+\\.\\d+\\.\\d+\n")))
        << version.standardOutput;
    EXPECT_EQ(version.standardError, "");
    // Checked once after all three requests, since none of them may touch a file.
    EXPECT_EQ(readFile(dir / "app.log"), "over the limit of 0");
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
    EXPECT_FALSE(fs::exists(dir / "VARNEL.LOG"));
}

// By default SIGPIPE and SIGXFSZ end a process that writes to a pipe without a reader or past its
// file size limit; signal 0 shows that neither did.
TEST_F(StartupTest, ClosedOutputPipeAndFileSizeLimitEndNothingButTheWrite)
{
    struct Row {
        const char* name;
        std::string settings;
        std::vector<std::string> args;
        ProcessOptions options;
    };
    ProcessOptions closedPipe;
    closedPipe.extraEnv = noDisplay;
    closedPipe.closedPipeOutput = true;
    ProcessOptions smallFiles;
    smallFiles.extraEnv = noDisplay;
    // The 20-byte settings file fits, while two log rules of 69 dashes alone do not.
    smallFiles.fileSizeLimit = 100;
    const Row rows[] = {
        {"refusal into a closed pipe", "[Number]\r\nNumber=16\r\n", {"/A"}, closedPipe},
        {"no window into a closed pipe", "", {}, closedPipe},
        {"help into a closed pipe", "", {"--help"}, closedPipe},
        {"run log past the file size limit", "[Number]\r\nNumber=0\r\n", {"/A"}, smallFiles},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(dir / "VARNEL.LOG");
        writeFile(dir / "VARNEL.INI", row.settings);
        std::vector<std::string> argv{varnelProgram().string()};
        argv.insert(argv.end(), row.args.begin(), row.args.end());
        const auto result = ProgramProcess(argv, dir.path(), row.options).finish();
        EXPECT_EQ(result.signal, 0);
        EXPECT_EQ(result.exitCode, 0);
    }
}

TEST_F(StartupTest, ClosedStandardDescriptorsAndALockedSettingsFolderNeitherHangNorMixFiles)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nS1=0\r\n");
    // Anyone who may read the folder can lock it; the run writes F1 and says
    // on standard error, which is closed, that it did not wait.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t locker = fork();
    if (locker == 0) {
        const int fd = open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || flock(fd, LOCK_EX) != 0)
            _exit(1);
        (void)!write(ready[1], "y", 1);
        // The lock lasts as long as this process holds the descriptor, so it waits here until it
        // is killed.
        pause();
        _exit(0);
    }
    char state = 'n';
    // The byte arrives only after flock succeeded, so the program surely starts against a held
    // lock.
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ProcessOptions options;
    options.extraEnv = noDisplay;
    // open() hands out the lowest free number, so a file could become descriptor 2 and receive the
    // error text; the exact comparisons of both files below would show it.
    options.closedStandardDescriptors = true;
    const auto result
        = ProgramProcess({varnelProgram().string(), "/A"}, dir.path(), options).finish(std::chrono::minutes(1));
    kill(locker, SIGKILL);
    waitpid(locker, nullptr, 0);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nS1=0\r\nF1=\r\n");
    EXPECT_EQ(withHeadersMasked(readFile(dir / "VARNEL.LOG")),
        crlfLines({"#HEADER", std::string(69, '-'), "C - Logfile: .\\VARNEL.LOG", "N - File #1:  (0/0 bytes)",
            std::string(69, '-')}));
}

} // namespace
} // namespace varnel::test
