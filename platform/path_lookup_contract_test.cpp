// What the short and full path lookups promise on every system. The short
// (8.3) forms are Windows' own and tested there.
#include "platform/path_lookup.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace varnel::platform {
namespace {

TEST(PathLookupContract, RelativeMissingAndEmptyNamesAreProbedAsGiven)
{
    test::TempDir dir;
    const test::CurrentDir here(dir.path());
    test::writeFile(dir / "a rather long file name.log", "1");
    const PathLookup lookup;
    struct Row {
        const char* name;
        bool shortFound;
    };
    const Row rows[] = {
        {"a rather long file name.log", true},
        {"missing.log", false},
        {"missing folder\\missing.log", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ProbedPath probed = lookup.probedPath(row.name);
        EXPECT_EQ(probed.path, row.name);
        EXPECT_EQ(probed.shortPathLength > 0, row.shortFound);
        // The full form is absolute, so longer than any relative form.
        EXPECT_GT(probed.fullPathLength, probed.shortPathLength);
    }

    const ProbedPath empty = lookup.probedPath("");
    EXPECT_EQ(empty.path, "");
    EXPECT_EQ(empty.shortPathLength, 0);
    EXPECT_EQ(empty.fullPathLength, 0);
}

} // namespace
} // namespace varnel::platform
