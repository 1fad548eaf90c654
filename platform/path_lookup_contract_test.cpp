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
    // A relative name's full form is absolute, so longer than its short form.
    for (const char* name : {"a rather long file name.log", "missing.log", "missing folder\\missing.log", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(lookup.probedPath(name), name);
    }
}

} // namespace
} // namespace varnel::platform
