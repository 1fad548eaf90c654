// The start-up sequence seen from outside: the real program in a temporary
// directory, without a display.
#include "tests/support/e2e_environment.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

class StartupTest : public ::testing::Test {
protected:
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
    for (const char* number : {"16", "15.5", "2e1", "1e400"}) {
        for (const char* parameter : {"/A", ""}) {
            SCOPED_TRACE(std::string(number) + " with '" + parameter + "'");
            const std::string settings
                = "; kept\r\n[Number]\r\nNumber=" + std::string(number) + "\r\n[Files]\r\nF1=big.log\r\nS1=1\r\n";
            writeFile(dir / "VARNEL.INI", settings);
            writeFile(dir / "big.log", "more than one byte");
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
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=15.0\r\n");
    const auto result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    EXPECT_TRUE(fs::exists(dir / "VARNEL.LOG"));
}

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
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=app.log\r\nS1=3\r\n");
        writeFile(dir / "app.log", "four");
        const auto result = runVarnel(row.args);
        EXPECT_EQ(result.exitCode, 0);
        if (row.automatic)
            EXPECT_EQ(result.standardError, "");
        else
            EXPECT_TRUE(result.standardError.starts_with(noWindowLine)) << result.standardError;
        EXPECT_EQ(fs::exists(dir / "app.log"), !row.deletes);
        // Without a window nothing but the pass's F1 is written back.
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=app.log\r\nS1=3\r\n");
    }
}

} // namespace
} // namespace varnel::test
