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
    // The names hold what a lookup might be tempted to tidy or reject: a backslash, doubled
    // slashes, dot parts, a missing file, no characters, leading blanks and a part of 300
    // characters, past the 255 bytes Linux allows for one.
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
        EXPECT_EQ(PathLookup().probedPath(name), name);
    }
}

} // namespace
} // namespace varnel::platform
