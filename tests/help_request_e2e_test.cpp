// A question to the real program on either system is answered and nothing
// else happens: no pass, no run log, no settings written, no window.
#include "tests/support/run_log_e2e.hpp"

#include <filesystem>
#include <set>
#include <string>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

using HelpRequestTest = ProgramTest;

// Asks the real program for help or its version in many spellings and checks that the answer is
// its sole effect. The folder is laid out once with a log that a pass would delete, and its file
// names are collected into a set. After each request the names and both files' contents are
// compared with that starting state, so a change made by one request also shows in the rounds
// after it.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST_F(HelpRequestTest, EveryFormOfHelpOrVersionDeletesNothingAndWritesNoLog)
{
    // The 19 bytes of app.log exceed the limit of 1, so a pass started by mistake would delete the
    // file and fail the checks below.
    const std::string settings = "[Files]\r\nF1=app.log\r\nS1=1\r\n";
    writeFile(dir / "VARNEL.INI", settings);
    writeFile(dir / "app.log", "over the limit of 1");
    const auto before = namesIn(dir.path());
    struct Row {
        const char* request;
        const char* answerStart;
    };
    const Row rows[] = {
        {"--help", "Usage: varnel "},
        {"/?", "Usage: varnel "},
        {"-h", "Usage: varnel "},
        {"-H", "Usage: varnel "},
        {"-?", "Usage: varnel "},
        {"/h", "Usage: varnel "},
        {"/help", "Usage: varnel "},
        {"/HELP", "Usage: varnel "},
        {"-help", "Usage: varnel "},
        {"--Help", "Usage: varnel "},
        {"--version", "varnel "},
        {"-V", "varnel "},
        {"/V", "varnel "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        const ProgramResult result = runVarnel({row.request});
        EXPECT_EQ(result.exitCode, 0);
        // The match is case-sensitive and starts at the first character, so a usage text cannot
        // pass for a version answer, nor the reverse.
        EXPECT_TRUE(result.standardOutput.starts_with(row.answerStart)) << result.standardOutput;
        EXPECT_EQ(result.standardError, "");
        EXPECT_EQ(readFile(dir / "app.log"), "over the limit of 1");
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
        EXPECT_EQ(namesIn(dir.path()), before) << "no run log, no file set aside";
    }
}

} // namespace
} // namespace varnel::test
