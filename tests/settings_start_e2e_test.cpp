// A start of the real program on either system that finds its settings
// file where a killed write left it.
#include "platform/settings_file/profile_files.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <filesystem>
#include <string>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

using SettingsStartTest = ProgramTest;

// A start that finds no settings file, only the complete new version that a
// killed write left beside it, runs with those settings and puts them back.
TEST_F(SettingsStartTest, FindingOnlyTheTemporaryFileRunsWithIt)
{
    const std::string settings = "[Number]\r\nNumber=1\r\n[Files]\r\nF1=big.log\r\nS1=5\r\n";
    const std::string leftover = platform::temporaryFileName("VARNEL.INI", "k3x9q0zp", settings);
    writeFile(dir / leftover, settings);
    writeFile(dir / "big.log", "0123456789");
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.standardError.find("VARNEL.INI was missing"), std::string::npos) << result.standardError;
    EXPECT_FALSE(fs::exists(dir / "big.log")) << "deleted as the leftover's settings say";
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
    EXPECT_FALSE(fs::exists(dir / leftover));
}

} // namespace
} // namespace varnel::test
