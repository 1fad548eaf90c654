// The short and full path lookups as Linux answers them.
#include "platform/path_lookup.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <string>

namespace varnel::platform {
namespace {

TEST(PathLookupTest, TheProbedPathIsTheNameItself)
{
    test::TempDir dir;
    test::writeFile(dir / "app.log", "x");
    test::CurrentDir inside(dir.path());
    const std::string absolute = (dir / "app.log").string();
    const std::string names[] = {
        "app.log",
        ".\\app.log",
        absolute,
        "/var//log/./x/../app.log",
        "missing.log",
        "",
        "  blank at the start",
        "/" + std::string(300, 'x'),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(PathLookup().probedPath(name).path, name);
    }
}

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
    std::string longName = "app.log";
    while (longName.size() < 260)
        longName.insert(0, "./");
    const Row rows[] = {
        {"relative", "app.log", 7},
        {"with backslash", ".\\app.log", 9},
        {"absolute", absolute, static_cast<std::int32_t>(absolute.size())},
        {"missing gives 0", "missing.log", 0},
        {"empty gives 0", "", 0},
        {"longer than the room gives the room needed", longName, static_cast<std::int32_t>(longName.size() + 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PathLookup().probedPath(row.path).shortPathLength, row.length);
    }
}

TEST(PathLookupTest, FullPathLengthIsThatOfTheAbsolutePath)
{
    test::TempDir dir;
    test::CurrentDir inside(dir.path());
    const std::string here = std::filesystem::current_path().string();
    struct Row {
        const char* name;
        std::string path;
        std::size_t length;
    };
    const Row rows[] = {
        {"relative", "app.log", (here + "/app.log").size()},
        {"dot backslash", ".\\VARNEL.LOG", (here + "/VARNEL.LOG").size()},
        {"absolute is folded", "/var//log/./x/../app.log", std::string("/var/log/app.log").size()},
        {"root", "/", 1},
        {"empty gives 0", "", 0},
        {"longer than the room gives the room needed", "/" + std::string(300, 'x'), 302},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PathLookup().probedPath(row.path).fullPathLength, static_cast<std::int32_t>(row.length));
    }
}

} // namespace
} // namespace varnel::platform
