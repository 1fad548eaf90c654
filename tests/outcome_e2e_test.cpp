// What a run tells the one who scheduled it, seen from outside: the exit
// status of the real program, the lines on standard error, what a test run
// prints and the settings check.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <vector>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

class OutcomeTest : public ProgramTest { };

struct ExitStatusRow {
    const char* name;
    std::string settings; // none written when empty
    int status; // with /E
    bool holdApp = false; // app.log held open by a second process
};

TEST_F(OutcomeTest, SecondParameterExitStatusTellsWhatKeptTheRunFromItsJob)
{
    const ExitStatusRow rows[] = {
        {"every definition handled",
            "[Number]\r\nNumber=3\r\n[Files]\r\nF1=app.log\r\nS1=3\r\nF2=gone.log\r\n"
            "F3=small.log\r\nS3=100\r\n",
            0},
        {"an existing file reported N: a folder", "[Files]\r\nF1=folder\r\nS1=3\r\n", 1},
        {"a file held open and not trimmed", "[Files]\r\nF1=app.log\r\nS1=3\r\n", 1, true},
        {"a name too long to be used", "[Files]\r\nF1=" + std::string(101, 'x') + "\r\n", 1},
        {"number in use refused", "[Number]\r\nNumber=16\r\n", 1},
        {"no run log", "[Files]\r\nF1=app.log\r\nS1=3\r\n[Log]\r\nL=missing\\VARNEL.LOG\r\n", 2},
        {"no run log and a definition not handled", "[Files]\r\nF1=folder\r\n[Log]\r\nL=missing\\VARNEL.LOG\r\n", 2},
        {"no settings file", "", 3},
    };
    for (const auto& row : rows) {
        for (const char* exitStatus : {"/E", "/e", "--exit-status", ""}) {
            SCOPED_TRACE(std::string(row.name) + " with '" + exitStatus + "'");
            fs::remove_all(dir / "VARNEL.INI");
            fs::remove(dir / "VARNEL.LOG");
            if (!row.settings.empty())
                writeFile(dir / "VARNEL.INI", row.settings);
            writeFile(dir / "app.log", "four");
            writeFile(dir / "small.log", "s");
            fs::create_directories(dir / "folder");
            std::optional<HoldingProcess> holder;
            if (row.holdApp)
                holder.emplace(dir / "app.log", O_WRONLY | O_APPEND);
            const auto result
                = runVarnel(*exitStatus ? std::vector<std::string>{"/A", exitStatus} : std::vector<std::string>{"/A"});
            EXPECT_EQ(result.exitCode, *exitStatus ? row.status : 0) << result.standardError;
            EXPECT_EQ(result.signal, 0);
        }
    }
}

TEST_F(OutcomeTest, WithoutTheSecondParameterTheMissingSettingsStaySilent)
{
    const auto quiet = runVarnel({"/A"});
    EXPECT_EQ(quiet.standardError, "");
    fs::remove(dir / "VARNEL.INI");
    const auto told = runVarnel({"/A", "/E"});
    EXPECT_EQ(told.standardError,
        "Varnel: the settings could not be read: " + (dir / "VARNEL.INI").string() + ": No such file or directory\n");
}

TEST_F(OutcomeTest, ExitStatusOfAWindowlessRunAndOfATestRun)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=folder\r\n");
    fs::create_directories(dir / "folder");
    EXPECT_EQ(runVarnel({"/T", "/E"}).exitCode, 1);
    EXPECT_EQ(runVarnel({"x", "/E"}).exitCode, 1);
}

} // namespace
} // namespace varnel::test
