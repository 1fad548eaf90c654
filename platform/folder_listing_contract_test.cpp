// A folder's listing names every entry once, on every system.
#include "platform/folder_listing.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;

// A listing comes in no particular order, so both sides are sorted before they are compared.
// Duplicates are kept, so a name listed twice fails the test.
std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FolderListingContract, NamesEveryEntryOnceWithoutTheFolderItselfOrItsParent)
{
    test::TempDir dir;
    fs::create_directories(dir / "logs" / "old");
    // One name holds a blank and characters that a shell would interpret; it must come back
    // unchanged. Only empty.log, the one name starting with "e", gets no content, to show that
    // size plays no part.
    for (const char* name : {"u_ex261221.log", "u_ex261221.log.bak", "a b;$(x).log", "empty.log"})
        test::writeFile(dir / "logs" / name, name[0] == 'e' ? "" : "1");
    const auto names = listFolderNames((dir / "logs").string());
    ASSERT_TRUE(names.ok());
    // The subfolder "old" is listed like a file, by its name alone.
    EXPECT_EQ(sorted(*names),
        (std::vector<std::string>{"a b;$(x).log", "empty.log", "old", "u_ex261221.log", "u_ex261221.log.bak"}));
}

TEST(FolderListingContract, AnEmptyFolderListsNothing)
{
    test::TempDir dir;
    fs::create_directory(dir / "empty");
    const auto names = listFolderNames((dir / "empty").string());
    ASSERT_TRUE(names.ok());
    EXPECT_TRUE(names->empty());
}

TEST(FolderListingContract, RelativeNamesWithBackslashesAndTheEmptyNameListTheCurrentFolders)
{
    test::TempDir dir;
    fs::create_directories(dir / "logs" / "old");
    test::writeFile(dir / "logs" / "old" / "app.log", "1");
    test::writeFile(dir / "here.log", "1");
    // The relative names below depend on this. Declared after `dir`, it is destroyed before it.
    const test::CurrentDir here(dir.path());
    struct Row {
        const char* folder;
        std::vector<std::string> expected;
    };
    // The empty name and "." must give the same listing.
    const Row rows[] = {
        {"logs\\old", {"app.log"}},
        {".\\logs\\old", {"app.log"}},
        {"", {"here.log", "logs"}},
        {".", {"here.log", "logs"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        const auto names = listFolderNames(row.folder);
        ASSERT_TRUE(names.ok());
        EXPECT_EQ(sorted(*names), row.expected);
    }
}

TEST(FolderListingContract, AMissingFolderOrAFileFails)
{
    test::TempDir dir;
    test::writeFile(dir / "file.log", "1");
    // A missing folder, one whose parent is missing too, and a name that leads to a regular file.
    for (const fs::path& path : {dir / "missing", dir / "missing" / "deeper", dir / "file.log"}) {
        SCOPED_TRACE(path.string());
        EXPECT_FALSE(listFolderNames(path.string()).ok());
    }
}

TEST(FolderListingContract, ManyEntriesAreAllListed)
{
    test::TempDir dir;
    std::vector<std::string> expected;
    // Systems hand out a large folder in portions, so this many entries shows that reading goes on
    // after the first one. The numbers run from 10000 to 11499, all five digits long.
    for (int i = 0; i < 1500; ++i) {
        expected.push_back("app.log." + std::to_string(10000 + i));
        test::writeFile(dir / expected.back(), "");
    }
    const auto names = listFolderNames(dir.path().string());
    ASSERT_TRUE(names.ok());
    EXPECT_EQ(sorted(*names), sorted(expected));
}

} // namespace
} // namespace varnel::platform
