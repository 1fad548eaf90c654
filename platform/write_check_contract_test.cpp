// Why a settings file cannot be written, on both systems: a read-only file
// is named with its reason; a file that can be written gives no reason.
#include "platform/write_check.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;

TEST(WriteCheckContract, AReadOnlyFileIsNamedAndAWritableOneGivesNoReason)
{
    const test::TempDir dir;
    const test::CurrentDir cwd(dir.path());
    test::writeFile(dir / "VARNEL.INI", "[Files]\r\n");
    EXPECT_EQ(whyNotWritable(".\\VARNEL.INI"), "");
    EXPECT_EQ(whyNotWritable(".\\MISSING.INI"), "") << "a missing file is made anew";
    fs::permissions(dir / "VARNEL.INI", fs::perms::owner_read);
    const std::string why = whyNotWritable(".\\VARNEL.INI");
    EXPECT_NE(why.find("VARNEL.INI"), std::string::npos) << why;
    fs::permissions(dir / "VARNEL.INI", fs::perms::owner_read | fs::perms::owner_write);
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1) << "the trial file is gone again";
}

} // namespace
} // namespace varnel::platform
