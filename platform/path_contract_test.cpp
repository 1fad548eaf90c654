// Names as the file system sees them, on every system: a backslash is a
// directory separator, and a name without one is kept byte for byte.
#include "platform/path.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace varnel::platform {
namespace {

TEST(PathContract, BackslashesLeadIntoFoldersAndOtherNamesStayAsWritten)
{
    test::TempDir dir;
    const test::CurrentDir here(dir.path());
    std::filesystem::create_directories(dir / "logs" / "old");
    test::writeFile(dir / "logs" / "old" / "app.log", "1");
    for (const char* name : {".\\logs\\old\\app.log", "logs\\old\\app.log", ".\\logs/old\\app.log"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(std::filesystem::exists(hostPath(name)));
    }
    for (const char* name : {"app.log", "a b;$(x).log", "", "caf\xe9.log"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(hostPath(name), name);
    }
}

} // namespace
} // namespace varnel::platform
