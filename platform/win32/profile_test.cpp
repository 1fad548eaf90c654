// The settings file through the Windows implementation, on real files.
#include "platform/profile.hpp"
#include "profile/encoding.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/win32/holding_process.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <windows.h>

namespace varnel::platform {

namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// ASSERT_TRUE needs a function that returns void, and on failure it leaves only this helper: the
// calling test goes on.
void makeReadOnly(const fs::path& path)
{
    ASSERT_TRUE(SetFileAttributesA(path.string().c_str(), FILE_ATTRIBUTE_READONLY));
}

// Counts files and folders directly in `dir`, without going into subfolders.
std::size_t entriesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// `written` is the result expected of write(), which is true also when the file already holds the
// value and nothing is written.
struct WriteRow {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    bool readOnly;
    std::string value;
    bool written;
    std::optional<std::string> after;
};

TEST(WindowsProfile, WritesOneKeyAndKeepsEveryOtherByte)
{
    // The second row finds [files] and f1 whatever their case, keeps the spacing before the value
    // and drops the blank after it. The third puts the new key ahead of the blank line that ends
    // its section, with the file's own LF. In the last, "v " reads as "v", so its blanks stay.
    const WriteRow rows[] = {
        {"new file", std::nullopt, false, "C:\\logs\\a.log", true, "[Files]\r\nF1=C:\\logs\\a.log\r\n"},
        {"value replaced in place", ";c\r\n[files]\r\n f1 = x \r\nz=2\r\n", false, "y", true,
            ";c\r\n[files]\r\n f1 = y\r\nz=2\r\n"},
        {"key added to its section", "[Files]\nS1=5\n\n[Log]\n", false, "v", true, "[Files]\nS1=5\nF1=v\n\n[Log]\n"},
        {"read-only file never written", "[Files]\r\nF1=x\r\n", true, "y", false, "[Files]\r\nF1=x\r\n"},
        {"same value leaves the file alone", "[Files]\r\nF1 = v \r\n", false, "v", true, "[Files]\r\nF1 = v \r\n"},
    };
    for (const WriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        if (row.before)
            writeFile(file, *row.before);
        if (row.readOnly)
            makeReadOnly(file);
        // A new profile for each row, so no cached index of an earlier row answers.
        SystemProfile profile;
        EXPECT_EQ(profile.write(file.string(), "Files", "F1", row.value), row.written);
        ASSERT_EQ(fs::exists(file), row.after.has_value());
        EXPECT_EQ(readFile(file), *row.after);
        if (row.readOnly) {
            EXPECT_TRUE(GetFileAttributesA(file.string().c_str()) & FILE_ATTRIBUTE_READONLY);
            // DeleteFileA refuses a read-only file, so the attribute goes once it has been
            // checked.
            SetFileAttributesA(file.string().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        // A temporary is made beside the settings file, so one left behind would count as a second
        // entry.
        EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file left";
    }
}

TEST(WindowsProfile, ReadsRelativeNamesAndDefaults)
{
    TempDir dir;
    // Declared after `dir` and so destroyed before it: Windows does not remove a folder that is a
    // process's current directory.
    const test::CurrentDir here(dir.path());
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=3\r\n[Files]\r\nF1=\r\n");
    SystemProfile profile;
    const ProfileReadRun run(profile);
    EXPECT_EQ(profile.read(".\\VARNEL.INI", "number", "NUMBER", "1"), "3");
    // A key with an empty value is present, so the default is not used.
    EXPECT_EQ(profile.read(".\\VARNEL.INI", "Files", "F1", "x"), "");
    EXPECT_EQ(profile.read(".\\VARNEL.INI", "Files", "F2", "x"), "x");
    EXPECT_EQ(profile.read(".\\missing.ini", "Files", "F1", "d"), "d");
}

TEST(WindowsProfile, AnEditorHoldingTheFileOpenLosesNothing)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\r\na=1\r\n");
    SystemProfile profile;
    {
        test::win32::HoldingProcess editor(file, "r", "rwd");
        ASSERT_TRUE(editor.holding());
        EXPECT_EQ(profile.read(file.string(), "S", "a", "d"), "1");
        const bool written = profile.write(file.string(), "S", "a", "2");
        // Either result is allowed while the other process has the file, but the bytes must agree
        // with what write() reported.
        EXPECT_EQ(readFile(file), written ? "[S]\r\na=2\r\n" : "[S]\r\na=1\r\n");
        EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file left";
    }
    // "3" differs from both values the file may hold by now, so write() cannot return early on an
    // unchanged value.
    EXPECT_TRUE(profile.write(file.string(), "S", "a", "3"));
    EXPECT_EQ(readFile(file), "[S]\r\na=3\r\n");
}

TEST(WindowsProfile, NoFileInTheWayFails)
{
    TempDir dir;
    fs::create_directory(dir / "VARNEL.INI");
    SystemProfile profile;
    EXPECT_EQ(profile.read((dir / "VARNEL.INI").string(), "S", "k", "d"), "d");
    EXPECT_FALSE(profile.write((dir / "VARNEL.INI").string(), "S", "k", "v"));
    // The missing folder reads as a missing file, so write() gets as far as its temporary, which
    // cannot be created there.
    EXPECT_FALSE(profile.write((dir / "missing" / "VARNEL.INI").string(), "S", "k", "v"));
    // NUL can be opened but is no disk file, so it counts as a failed read.
    EXPECT_EQ(profile.read("NUL", "S", "k", "d"), "d");
    EXPECT_FALSE(profile.write("NUL", "S", "k", "v"));
}

TEST(WindowsProfile, UnicodeFileIsReadAndWrittenBackAsUnicode)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    const auto wide = [](const std::string& text) { return *profile::utf16LittleEndianOf(text); };
    writeFile(file, wide("[Files]\r\nF1=a.log\r\n[Log]\r\nS=5\r\n"));
    SystemProfile profile;
    EXPECT_EQ(profile.read(file.string(), "Files", "F1", ""), "a.log");
    EXPECT_TRUE(profile.write(file.string(), "Log", "S", "7"));
    EXPECT_EQ(readFile(file), wide("[Files]\r\nF1=a.log\r\n[Log]\r\nS=7\r\n"));
}

TEST(WindowsProfile, UnicodeValuesComeAndGoInTheAnsiCodePage)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    const auto wide = [](const std::string& text) { return *profile::utf16LittleEndianOf(text); };
    // Zero-filled because a conversion given a length of 1 writes no terminator.
    char ansi[8] = {};
    BOOL lossy = FALSE;
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, L"\u00e9", 1, ansi, sizeof ansi, nullptr, &lossy), 0);
    ASSERT_FALSE(lossy) << "the code page has no e acute";
    writeFile(file, wide("[Files]\r\nF1=caf\u00e9.log\r\n"));
    SystemProfile profile;
    // With code page 1252, for example, the single byte E9 stands between "caf" and ".log".
    EXPECT_EQ(profile.read(file.string(), "Files", "F1", ""), "caf" + std::string(ansi) + ".log");
    EXPECT_TRUE(profile.write(file.string(), "Files", "F2", "d" + std::string(ansi) + "j" + std::string(ansi)));
    EXPECT_EQ(readFile(file), wide("[Files]\r\nF1=caf\u00e9.log\r\nF2=d\u00e9j\u00e9\r\n"));
    const std::string before = readFile(file);
    // The stored value is converted to the code page before it is compared, so the ANSI spelling
    // counts as the same value.
    EXPECT_TRUE(profile.write(file.string(), "Files", "F1", "caf" + std::string(ansi) + ".log"));
    EXPECT_EQ(readFile(file), before) << "the same value leaves the file alone";
}

} // namespace
} // namespace varnel::platform
