// What starting a program promises on every system: it returns within a
// moment, prints nothing, and says why a program could not be started.
// Which program a line starts (the default application, a system folder's
// program) is each system's own.
#include "platform/program_starter.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace varnel::platform {
namespace {

TEST(SystemProgramStarterContract, AMissingProgramIsReportedQuietlyAndABlankLineStartsNothing)
{
    const auto start = std::chrono::steady_clock::now();
    testing::internal::CaptureStderr();
    SystemProgramStarter starter;
    const auto missing = starter.run("no-such-program-anywhere-xyz arg");
    const auto blank = starter.run("  ");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->target, "no-such-program-anywhere-xyz");
    EXPECT_NE(missing->reason.find("no-such-program-anywhere-xyz was not found"), std::string::npos) << missing->reason;
    EXPECT_FALSE(blank.has_value());
}

TEST(InstalledFilesContract, OnlyAnExistingRegularFileCounts)
{
    test::TempDir dir;
    const test::CurrentDir here(dir.path());
    test::writeFile(dir / "readme.txt", "x");
    std::filesystem::create_directory(dir / "folder");
    EXPECT_TRUE(isExistingFile(".\\readme.txt"));
    EXPECT_FALSE(isExistingFile(".\\missing.txt"));
    EXPECT_FALSE(isExistingFile(".\\folder"));
    // A test program is no installed one: it has no readme of its own.
    const std::string installed = installedReadme();
    EXPECT_TRUE(installed.empty() || isExistingFile(installed)) << installed;
}

} // namespace
} // namespace varnel::platform
