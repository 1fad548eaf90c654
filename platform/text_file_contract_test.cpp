// Small text files read and replaced whole, on every system, and why a file
// could not be opened to be measured.
#include "platform/console.hpp"
#include "platform/file.hpp"
#include "platform/text_file.hpp"
#include "platform/unopened_reason.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

TEST(TextFileContract, ReadGivesTheBytesUpToItsLimit)
{
    test::TempDir dir;
    test::writeFile(dir / "a.txt", std::string("one\r\ntwo\0three", 14));
    const auto whole = readTextFile((dir / "a.txt").string(), 1000);
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(*whole, std::string("one\r\ntwo\0three", 14));
    const auto cut = readTextFile((dir / "a.txt").string(), 3);
    ASSERT_TRUE(cut.ok());
    EXPECT_EQ(*cut, "one");
    const auto missing = readTextFile((dir / "missing.txt").string(), 10);
    ASSERT_FALSE(missing.ok());
    EXPECT_TRUE(isMissingFile(missing.error()));
    fs::create_directory(dir / "folder");
    EXPECT_FALSE(readTextFile((dir / "folder").string(), 10).ok());
}

TEST(TextFileContract, ReplaceLeavesTheNewFileWholeAndNothingBeside)
{
    test::TempDir dir;
    const std::string name = (dir / "m.prom").string();
    ASSERT_TRUE(replaceFileWith(name, "first\n").ok());
    EXPECT_EQ(test::readFile(dir / "m.prom"), "first\n");
    ASSERT_TRUE(replaceFileWith(name, "second, longer\n").ok());
    EXPECT_EQ(test::readFile(dir / "m.prom"), "second, longer\n");
    ASSERT_TRUE(replaceFileWith(name, "").ok());
    EXPECT_EQ(test::readFile(dir / "m.prom"), "");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"m.prom"});
    const Status failed = replaceFileWith((dir / "missing" / "m.prom").string(), "x");
    ASSERT_FALSE(failed.ok());
    EXPECT_TRUE(isMissingFile(failed.error()));
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"m.prom"});
}

TEST(TextFileContract, FoldersAreTold)
{
    test::TempDir dir;
    fs::create_directory(dir / "folder");
    test::writeFile(dir / "file", "x");
    EXPECT_TRUE(folderExists((dir / "folder").string()));
    EXPECT_FALSE(folderExists((dir / "file").string()));
    EXPECT_FALSE(folderExists((dir / "missing").string()));
}

TEST(UnopenedReasonContract, ADirectoryIsNamedOne)
{
    test::TempDir dir;
    fs::create_directory(dir / "folder");
    const std::string name = (dir / "folder").string();
    const auto opened = File::openToMeasure(name);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(unopenedReason(name, opened.error()), "it is a directory");
    EXPECT_EQ(unopenedReason(name, heldByOtherProcess), "held open by another program");
}

} // namespace
} // namespace varnel::platform
