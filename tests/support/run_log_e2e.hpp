#pragma once

#include "tests/support/e2e_environment.hpp"
#include "tests/support/lines.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace varnel::test {

// What the run log's header lines are replaced by for comparing: the date and
// time columns come from the machine's clock, so they are checked by pattern.
inline constexpr const char* maskedHeader = "#HEADER";
inline const std::string separator(69, '-');

// The run log with every well-formed header line replaced by maskedHeader.
inline std::string withHeadersMasked(const std::string& log)
{
    static const std::regex header(
        R"(# [ 123]\d/[01]\d/\d{4} - [012]\d:[0-5]\d:[0-5]\d     \(C=Created, D=Deleted, N=Not found, O=OK\)\r\n)");
    return std::regex_replace(log, header, std::string(maskedHeader) + "\r\n");
}

// A temporary directory with the real program run in it, without a display.
class ProgramTest : public ::testing::Test {
protected:
    ProgramResult runVarnel(const std::vector<std::string>& args = {"/A"})
    {
        std::vector<std::string> argv{varnelProgram().string()};
        argv.insert(argv.end(), args.begin(), args.end());
        return runProgram(argv, dir.path(), noDisplay);
    }

    // Runs an automatic start, expecting a silent exit with code 0.
    void runAutomatic()
    {
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError, "");
    }

    std::string maskedLog(const std::string& name = "VARNEL.LOG") const
    {
        return withHeadersMasked(readFile(dir / name));
    }

    TempDir dir;
};

} // namespace varnel::test
