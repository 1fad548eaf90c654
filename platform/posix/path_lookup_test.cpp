// The short and full path lookups as Linux answers them.
#include "platform/path_lookup.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::platform {
namespace {

constexpr std::int32_t bufferLength = 255;

TEST(PathLookupTest, ShortFormOfAnExistingPathIsThePathItself)
{
    test::TempDir dir;
    test::writeFile(dir / "app.log", "x");
    test::CurrentDir inside(dir.path());
    struct Row {
        const char* name;
        std::string path;
        std::int32_t length;
    };
    const std::string absolute = (dir / "app.log").string();
    const Row rows[] = {
        {"relative", "app.log", 7},
        {"with backslash", ".\\app.log", 9},
        {"absolute", absolute, static_cast<std::int32_t>(absolute.size())},
        {"missing gives 0", "missing.log", 0},
        {"empty gives 0", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char out[256] = "untouched";
        EXPECT_EQ(PathLookup().shortPathName(row.path.c_str(), out, bufferLength), row.length);
        if (row.length > 0)
            EXPECT_EQ(std::string(out), row.path);
    }
    char small[4];
    EXPECT_EQ(PathLookup().shortPathName("app.log", small, 4), 8); // the room it needs, NUL included
}

TEST(PathLookupTest, FullPathLengthIsThatOfTheAbsolutePath)
{
    test::TempDir dir;
    test::CurrentDir inside(dir.path());
    const std::string here = std::filesystem::current_path().string();
    struct Row {
        const char* name;
        std::string path;
        std::string full;
    };
    const Row rows[] = {
        {"relative", "app.log", here + "/app.log"},
        {"dot backslash", ".\\VARNEL.LOG", here + "/VARNEL.LOG"},
        {"absolute is folded", "/var//log/./x/../app.log", "/var/log/app.log"},
        {"root", "/", "/"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        char out[256] = "";
        EXPECT_EQ(
            PathLookup().fullPathName(row.path.c_str(), bufferLength, out), static_cast<std::int32_t>(row.full.size()));
        EXPECT_EQ(std::string(out), row.full);
    }
    char out[256] = "";
    EXPECT_EQ(PathLookup().fullPathName("", bufferLength, out), 0);
}

} // namespace
} // namespace varnel::platform
