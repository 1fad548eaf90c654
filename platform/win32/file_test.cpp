// File access by name on real files under Windows, with a real second
// Windows process holding them in each share mode.
#include "platform/file.hpp"
#include "platform/path_lookup.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/win32/holding_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <windows.h>

namespace varnel::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

const char* const shareModes[] = {"-", "r", "rw", "rwd"};

TEST(WindowsFile, OpensOnlyAnUnheldWritableDiskFile)
{
    TempDir dir;
    writeFile(dir / "a.log", "12345");
    fs::create_directory(dir / "folder");
    writeFile(dir / "ro.log", "1");
    fs::permissions(dir / "ro.log", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
        fs::perm_options::remove);
    ASSERT_TRUE(GetFileAttributesA((dir / "ro.log").string().c_str()) & FILE_ATTRIBUTE_READONLY);

    auto opened = File::openUnshared((dir / "a.log").string(), Links::followTrusted);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened->size(), 5);
    EXPECT_FALSE(File::openUnshared((dir / "a.log").string(), Links::followAny).ok()) << "shared with nobody";

    const std::string refused[] = {"NUL", "CON", "COM1", "nul.txt", (dir / "NUL").string(), (dir / "folder").string(),
        (dir / "ro.log").string(), (dir / "missing.log").string(), ""};
    for (const std::string& name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(File::openUnshared(name, Links::followAny).ok());
    }
}

TEST(WindowsFile, FileHeldByAnotherProcessIsNeitherOpenedNorReplacedNorDeleted)
{
    for (const char* share : shareModes) {
        SCOPED_TRACE(share);
        TempDir dir;
        const fs::path path = dir / "held.log";
        writeFile(path, "live lines");
        const FileIdentity measured = [&] {
            auto file = File::openUnshared(path.string(), Links::followAny);
            return file.ok() ? file->identity() : FileIdentity();
        }();
        const std::int64_t size = 10;
        {
            test::win32::HoldingProcess holder(path, "w", share);
            ASSERT_TRUE(holder.holding());
            const auto opened = File::openUnshared(path.string(), Links::followTrusted);
            ASSERT_FALSE(opened.ok());
            EXPECT_TRUE(opened.error().isHeldByOtherProcess());
            EXPECT_TRUE(createOrReplace(path.string()).error().isHeldByOtherProcess());
            EXPECT_FALSE(deleteMeasuredFile(path.string(), measured, size).ok());
        }
        EXPECT_EQ(readFile(path), "live lines");
        EXPECT_TRUE(deleteMeasuredFile(path.string(), measured, size).ok()) << "once the holder has let go";
        EXPECT_FALSE(fs::exists(path));
    }
}

// From the measurement to the deletion the measured file is held shared
// with nobody: no other process opens it in any mode, and the deletion takes
// exactly that file.
TEST(WindowsFile, AMeasuredFileIsHeldFromItsMeasurementToItsDeletion)
{
    for (const char* share : shareModes) {
        SCOPED_TRACE(share);
        TempDir dir;
        const fs::path path = dir / "measured.log";
        writeFile(path, "0123456789");
        auto file = File::openToMeasure(path.string());
        ASSERT_TRUE(file.ok());
        EXPECT_EQ(file->size(), 10);
        {
            test::win32::HoldingProcess late(path, "r", share);
            EXPECT_FALSE(late.holding()) << "another process opened the measured file";
        }
        EXPECT_TRUE(file->deleteMeasured().ok());
        EXPECT_FALSE(fs::exists(path));
    }
}

// A file being measured that another process holds is neither measured nor
// deleted, and a test run's measurement leaves the file as it was.
TEST(WindowsFile, AMeasurementOfAHeldFileFailsAndAnUndeletedOneLeavesItAlone)
{
    TempDir dir;
    const fs::path path = dir / "kept.log";
    writeFile(path, "live lines");
    {
        test::win32::HoldingProcess holder(path, "w", "rwd");
        ASSERT_TRUE(holder.holding());
        const auto measured = File::openToMeasure(path.string());
        ASSERT_FALSE(measured.ok());
        EXPECT_TRUE(measured.error().isHeldByOtherProcess());
    }
    {
        auto measured = File::openToMeasure(path.string());
        ASSERT_TRUE(measured.ok());
        EXPECT_TRUE(measured->close(CloseMode::plain).ok());
    }
    EXPECT_EQ(readFile(path), "live lines");
}

TEST(WindowsFile, CreateOrReplaceNamesANewFileInCapitals)
{
    TempDir dir;
    ASSERT_TRUE(createOrReplace((dir / "fresh.log").string()).ok());
    EXPECT_EQ(fs::directory_iterator(dir.path())->path().filename().string(), "FRESH.LOG");
}

// A long name has an 8.3 form; an existing file named by an absolute long
// path is probed, and so deleted, under that form.
TEST(WindowsPathLookup, AbsoluteLongNameIsProbedUnderItsShortForm)
{
    TempDir dir;
    fs::create_directory(dir / "Long Folder Name");
    const fs::path path = dir / "Long Folder Name" / "a rather long file name.log";
    writeFile(path, "0123456789");
    const PathLookup lookup;
    const std::string probed = lookup.probedPath(path.string());
    EXPECT_NE(probed, path.string());
    EXPECT_NE(probed.find('~'), std::string::npos) << probed;

    auto file = File::openUnshared(probed, Links::followAny);
    ASSERT_TRUE(file.ok());
    const FileIdentity measured = file->identity();
    ASSERT_TRUE(file->close(CloseMode::plain).ok());
    EXPECT_TRUE(deleteMeasuredFile(probed, measured, 10).ok());
    EXPECT_FALSE(fs::exists(path));
}

// The name the system's own lookups choose: the short form when it is at
// least as long as its full form, else the name as given.
std::string probedBySystem(const std::string& name)
{
    char shortPath[256] = {};
    name.copy(shortPath, 254);
    char fullPath[256] = {};
    char* filePart = nullptr;
    const DWORD shortLength = GetShortPathNameA(shortPath, shortPath, 255);
    const DWORD fullLength = GetFullPathNameA(shortPath, 255, fullPath, &filePart);
    return shortLength >= fullLength ? std::string(shortPath) : name;
}

// Looked up folder by folder, each once a run, a name is probed under the
// very name the system's lookups give (the letters' case aside: an 8.3
// component is kept as written, as Windows keeps it).
TEST(WindowsPathLookup, ProbesTheNameTheSystemsLookupsGive)
{
    TempDir dir;
    const fs::path deep = dir / "Long Folder Name" / "SHORT" / "another long folder" / "x.y";
    fs::create_directories(deep);
    fs::create_directories(dir / "Long Folder Name" / "second long folder");
    writeFile(deep / "a rather long file name.log", "1");
    writeFile(deep / "app.log", "1");
    writeFile(dir / "Long Folder Name" / "second long folder" / "b.log", "1");
    writeFile(dir / "top.log", "1");
    std::string slashed = (deep / "app.log").string();
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    const std::string root = dir.path().string();
    const std::string names[] = {
        (deep / "a rather long file name.log").string(),
        (deep / "app.log").string(),
        (dir / "Long Folder Name" / "second long folder" / "b.log").string(),
        (dir / "LONG FOLDER NAME" / "Second Long Folder" / "B.LOG").string(),
        (deep / "missing.log").string(),
        (dir / "missing folder" / "a.log").string(),
        (dir / "top.log").string(),
        (deep).string(),
        slashed,
        root + "\\Long Folder Name\\.\\SHORT\\..\\SHORT\\another long folder\\x.y\\app.log",
        root + "\\Long Folder Name\\\\SHORT",
        root + "\\Long Folder Name\\",
        root + "\\Long*\\SHORT",
        "top.log",
        "",
    };
    const PathLookup lookup;
    for (int pass = 0; pass < 2; ++pass) { // the second from what the first learnt
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            const std::string probed = lookup.probedPath(name);
            const std::string expected = probedBySystem(name);
            EXPECT_EQ(
                CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, probed.c_str(), -1, expected.c_str(), -1), CSTR_EQUAL)
                << probed << " against " << expected;
        }
    }
    EXPECT_NE(lookup.probedPath((deep / "app.log").string()).find('~'), std::string::npos);
}

// A full path over the lookups' 255 bytes gives the room it needs, or 0 past
// what the ANSI functions take at all; the file is then probed under the
// name as given.
TEST(WindowsPathLookup, AFullPathOverTheLookupsRoomIsProbedAsGiven)
{
    TempDir dir;
    fs::path deep = dir.path();
    while (deep.string().size() < 260)
        deep /= std::string(40, 'd');
    fs::create_directories(deep);
    writeFile(deep / "a.log", "1");
    const test::CurrentDir inDeep(deep);
    EXPECT_EQ(PathLookup().probedPath("a.log"), "a.log");
}

} // namespace
} // namespace varnel::platform
