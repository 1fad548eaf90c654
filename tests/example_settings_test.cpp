// The example settings file that we ship, run as an administrator would:
// every key must have the effect its comment describes.
#include "tests/support/e2e_environment.hpp"
#include "tests/support/program_run.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

std::string exampleSettings()
{
    const char* source = std::getenv("VARNEL_SOURCE_DIR");
    return source ? readFile(fs::path(source) / "examples" / "VARNEL.INI") : std::string();
}

std::vector<std::string> crlfLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

struct RunLogRow {
    const char* name;
    std::size_t earlierSize; // of the run log before the start
    bool restarted; // by the example's limit of 200000 bytes
};

TEST(ExampleSettings, TestRunReportsEveryDefinitionAsItsCommentSays)
{
    const std::string example = exampleSettings();
    ASSERT_FALSE(example.empty());
    const RunLogRow rows[] = {
        // 100000 is the built-in limit: a log above it is kept only because
        // the example's S was read.
        {"log under the example's limit", 150000, false},
        {"log over the example's limit", 200001, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        writeFile(dir / "VARNEL.INI", example);
        fs::create_directory(dir / "logs");
        writeFile(dir / "logs" / "batch.log", std::string(120, 'b'));
        const std::string earlier = std::string(row.earlierSize - 2, 'x') + "\r\n";
        writeFile(dir / "VARNEL.LOG", earlier);

        const auto result = runProgram({varnelProgram().string(), "/T"}, dir.path(), noDisplay);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError.rfind(noWindowLine, 0), 0u) << result.standardError;

        const std::string log = readFile(dir / "VARNEL.LOG");
        std::string block = log;
        if (!row.restarted) {
            ASSERT_EQ(log.substr(0, earlier.size()), earlier);
            block = log.substr(earlier.size());
        }
        const auto lines = crlfLines(block);
        std::vector<std::string> expected = {
            "", // header, checked below
            std::string(69, '-'),
            // Number=3: definitions 1 to 3; F, S and Y as configured, the
            // relative name in the current directory, backslashes as written.
            "N - File #1: /var/log/example-app/app.log (0/5000000 bytes)",
            "O - File #2: .\\logs\\batch.log (120/100000 bytes)",
            "", // dated, checked below
            std::string(69, '-'),
        };
        if (row.restarted)
            expected.insert(expected.begin() + 2, "C - Logfile: .\\VARNEL.LOG (size limit: 200000 bytes)");
        ASSERT_EQ(lines.size(), expected.size()) << block;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (!expected[i].empty()) {
                EXPECT_EQ(lines[i], expected[i]) << "line " << i;
            }
        }
        EXPECT_TRUE(std::regex_match(lines[0],
            std::regex(R"(# [ 1-3]\d/\d\d/\d{4} - \d\d:\d\d:\d\d {5}\(C=Created, D=Deleted, N=Not found, O=OK\))")))
            << lines[0];
        // Y3=1: yesterday's daily log under F3, with the limit of 0.
        const std::string dated = lines[lines.size() - 2];
        EXPECT_TRUE(
            std::regex_match(dated, std::regex(R"(N - File #3: /var/log/example-app/access\d{8}\.log \(0/0 bytes\))")))
            << dated;

        // A test run deletes nothing, and without a window nothing is written
        // back: the example keeps every comment byte for byte.
        EXPECT_EQ(readFile(dir / "logs" / "batch.log"), std::string(120, 'b'));
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), example);
    }
}

} // namespace
} // namespace varnel::test
