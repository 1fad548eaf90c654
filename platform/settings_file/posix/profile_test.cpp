/*
 * Runs SystemProfile against real files in temporary directories and checks the bytes, permission
 * bits, inode and times left on disk. The table-driven tests build a fresh directory and a fresh
 * profile for each row, so neither files nor cached parses carry over from one row to the next.
 * Other tests keep one profile across several calls, because what it remembers between them is
 * part of what they check. The last test goes below SystemProfile and calls the profile_file steps
 * itself, so that another process can open the file between the read and the replace.
 */
#include "platform/settings_file/profile.hpp"
#include "platform/settings_file/profile_files.hpp"
#include "profile/encoding.hpp"
#include "tests/support/holding_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace varnel::platform {

namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// Uses lstat, so a symbolic link would be described itself and not its target. A failed call is
// recorded as a test failure, but the caller still gets a zeroed struct and carries on.
struct stat statusOf(const fs::path& path)
{
    struct stat status { };
    EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
    return status;
}

// A modification time far from the machine's clock, so "unchanged" is exact.
void setOldTime(const fs::path& path)
{
    // The first entry is the access time, the second the modification time. The odd nanoseconds
    // let the tests notice a time that was put back in whole seconds only.
    const timespec times[2] = {{1000000000, 123456789}, {1000000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

enum class Operation { read, write };

// One row is one call on one file. Only the result that belongs to the row's operation is
// compared; the other is a filler.
struct FileRow {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    mode_t mode;
    Operation operation;
    std::string section;
    std::string key;
    std::string text; // value to write, or default to read with
    std::string readResult; // for reads
    bool writeResult; // for writes
    std::optional<std::string> after; // nullopt: still no file
};

constexpr Operation readOp = Operation::read;
constexpr Operation writeOp = Operation::write;

// What only POSIX has: the permission bits, and the file's identity kept
// when nothing changes.
const std::vector<FileRow> fileRows = {
    {"permission bits kept", "[S]\r\nk=1\r\n", 0640, writeOp, "S", "k", "2", "", true, "[S]\r\nk=2\r\n"},
    {"a file without write bits is not written", "[S]\r\nk=1\r\n", 0444, writeOp, "S", "k", "2", "", false,
        "[S]\r\nk=1\r\n"},
    {"a read-only file still reads", "[S]\r\nk=1\r\n", 0444, readOp, "S", "k", "", "1", false, "[S]\r\nk=1\r\n"},
    {"same value leaves the file alone", "[S]\r\nk = v \r\n", 0644, writeOp, "S", "k", "v", "", true,
        "[S]\r\nk = v \r\n"},
};

TEST(PosixProfile, PermissionBitsDecideAndStay)
{
    for (const FileRow& row : fileRows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        if (row.before) {
            writeFile(file, *row.before);
            ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
            // Must follow writeFile, which sets a current modification time, and precede the
            // status taken below as the reference.
            setOldTime(file);
        }
        struct stat before { };
        if (row.before)
            before = statusOf(file);
        SystemProfile profile;
        if (row.operation == Operation::read)
            EXPECT_EQ(profile.read(file.string(), row.section, row.key, row.text), row.readResult);
        else
            EXPECT_EQ(profile.write(file.string(), row.section, row.key, row.text), row.writeResult);

        // Checked first, since reading a missing file's bytes or status would only add misleading
        // failures.
        ASSERT_EQ(fs::exists(file), row.after.has_value());
        if (!row.after)
            continue;
        EXPECT_EQ(readFile(file), *row.after);
        const struct stat after = statusOf(file);
        if (row.before) {
            // The mask drops the file type bits of st_mode and keeps the permission, set-id and
            // sticky bits.
            EXPECT_EQ(after.st_mode & 07777, row.mode);
        }
        // Equal texts mean that nothing should have been written. A file renamed into place would
        // hold the same bytes but have another inode. In the "k = v " row the parsed value is
        // already "v", so the write succeeds and the blanks stay.
        if (row.before == row.after) {
            EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
            EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << "not touched";
            EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "not touched";
        }
        // The single entry is the settings file itself; a temporary file left behind would make it
        // 2.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1) << "no leftovers";
    }
}

TEST(PosixProfile, NewFileGetsTheUsualModeLessTheUmask)
{
    TempDir dir;
    // 0666 less 027 gives the 0640 expected below. The mask belongs to the whole process, so it is
    // put back before an assertion can leave the test.
    const mode_t mask = ::umask(027);
    SystemProfile profile;
    const bool written = profile.write((dir / "a.ini").string(), "S", "k", "v");
    ::umask(mask);
    ASSERT_TRUE(written);
    EXPECT_EQ(statusOf(dir / "a.ini").st_mode & 07777, 0640u);
}

TEST(PosixProfile, BackslashesSeparateDirectories)
{
    TempDir dir;
    fs::create_directory(dir / "sub");
    test::CurrentDir here(dir.path());
    SystemProfile profile;
    // To POSIX a backslash is an ordinary character in a name: unconverted, this would create one
    // oddly named file in the current directory and leave "sub" empty.
    ASSERT_TRUE(profile.write(".\\sub\\VARNEL.INI", "S", "k", "v"));
    EXPECT_EQ(readFile(dir / "sub" / "VARNEL.INI"), "[S]\r\nk=v\r\n");
    EXPECT_EQ(profile.read(".\\sub\\VARNEL.INI", "S", "k", "d"), "v");
}

struct LinkRow {
    const char* name;
    // Empty stands for the absolute path of targetFile, which is known only once the temporary
    // directory exists.
    std::string linkTarget; // as stored in the link
    fs::path targetFile; // relative to the temporary directory
    std::optional<std::string> targetBefore;
    std::string targetAfter;
};

TEST(PosixProfile, SymbolicLinkIsWrittenThroughToItsTarget)
{
    // The existing targets end their lines in LF and must keep that; the target that the write
    // creates gets CRLF.
    const std::vector<LinkRow> rows = {
        {"relative link", "real/target.ini", "real/target.ini", "[S]\nk=1\n", "[S]\nk=2\n"},
        {"absolute link", "", "real/target.ini", "[S]\nk=1\n", "[S]\nk=2\n"},
        {"link to a link", "second.ini", "second-target.ini", "[S]\nk=1\n", "[S]\nk=2\n"},
        {"dangling link creates its target", "real/new.ini", "real/new.ini", std::nullopt, "[S]\r\nk=2\r\n"},
    };
    for (const LinkRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        fs::create_directory(dir / "real");
        const fs::path link = dir / "VARNEL.INI";
        if (row.targetBefore) {
            writeFile(dir / row.targetFile, *row.targetBefore);
            ::chmod((dir / row.targetFile).c_str(), 0600);
        }
        // The middle link of the chain: VARNEL.INI leads to second.ini, which leads to
        // second-target.ini.
        if (row.linkTarget == "second.ini")
            fs::create_symlink("second-target.ini", dir / "second.ini");
        fs::create_symlink(row.linkTarget.empty() ? (dir / row.targetFile).string() : row.linkTarget, link);

        SystemProfile profile;
        ASSERT_TRUE(profile.write(link.string(), "S", "k", "2"));
        EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
        // Compares the path stored in the link, so a link rewritten to an equivalent path would
        // fail too.
        EXPECT_EQ(fs::read_symlink(link), row.linkTarget.empty() ? dir / row.targetFile : fs::path(row.linkTarget));
        EXPECT_EQ(readFile(dir / row.targetFile), row.targetAfter);
        if (row.targetBefore) {
            EXPECT_EQ(statusOf(dir / row.targetFile).st_mode & 07777, 0600u);
        }
        EXPECT_EQ(profile.read(link.string(), "S", "k", "d"), "2");
    }
}

TEST(PosixProfile, ReadSeesChangesMadeOnDiskMeanwhile)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\nk=1\n");
    setOldTime(file);
    SystemProfile profile;
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "1");

    writeFile(file, "[S]\nk=2\n"); // same size, in place: only the time tells
    // Moves the modification time from 1000000000.123456789 to 1000000001 seconds, so the change
    // shows however coarse the file system's clock is.
    const timespec times[2] = {{1000000000, 0}, {1000000001, 0}};
    ::utimensat(AT_FDCWD, file.c_str(), times, 0);
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "2");

    writeFile(file, "[S]\nk=345\n");
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "345");

    // The parse of the removed file must not be served any longer; the read falls back to the
    // default.
    fs::remove(file);
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "d");
}

TEST(PosixProfile, FileTooLargeIsNeitherReadNorWritten)
{
    TempDir dir;
    SystemProfile profile;
    const fs::path huge = dir / "huge.ini";
    writeFile(huge, "[S]\r\nk=1\r\n");
    // Growing the file keeps its first bytes, so k=1 still stands at the start: the default read
    // below means the file was refused, not that the key was missing.
    fs::resize_file(huge, std::uintmax_t{300} << 20); // sparse: no settings file is that large
    EXPECT_EQ(profile.read(huge.string(), "S", "k", "d"), "d");
    EXPECT_FALSE(profile.write(huge.string(), "S", "k", "2"));
    EXPECT_EQ(fs::file_size(huge), std::uintmax_t{300} << 20);
}

TEST(PosixProfile, Utf16FileIsReadAndWrittenBackInUtf16)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    const auto wide
        = [](const std::string& text) { return *profile::utf16Of(text, profile::Encoding::utf16LittleEndian); };
    const std::string before = "; saved as Unicode\r\n[Files]\r\nF1=caf\xC3\xA9.log\r\n[Log]\r\nS=5\r\n";
    writeFile(file, wide(before));
    SystemProfile profile;
    EXPECT_EQ(profile.read(file.string(), "Files", "F1", ""), "caf\xC3\xA9.log");
    EXPECT_EQ(profile.read(file.string(), "Log", "S", ""), "5");
    EXPECT_TRUE(profile.write(file.string(), "Files", "F1", "caf\xC3\xA9.log")) << "unchanged";
    EXPECT_TRUE(profile.write(file.string(), "Log", "S", "7"));
    // L is not in [Log] yet, so its line is added at the end of that section.
    EXPECT_TRUE(profile.write(file.string(), "Log", "L", "\xE2\x82\xAC.log"));
    const std::string after
        = "; saved as Unicode\r\n[Files]\r\nF1=caf\xC3\xA9.log\r\n[Log]\r\nS=7\r\nL=\xE2\x82\xAC.log\r\n";
    EXPECT_EQ(readFile(file), wide(after));
    // A value that is no UTF-8 has no place in it: nothing is written.
    EXPECT_FALSE(profile.write(file.string(), "Log", "L", "\xE9.log"));
    EXPECT_EQ(readFile(file), wide(after));
    // Nor is a file whose bytes its text would not give back.
    writeFile(file, wide(before) + "x");
    // The extra byte leaves half a UTF-16 unit at the end, which no text can reproduce.
    EXPECT_FALSE(profile.write(file.string(), "Log", "S", "8"));
    EXPECT_EQ(readFile(file), wide(before) + "x");
}

// An editor that saves in place (truncates and writes) still holds the
// old file open for writing: the new file would take the name and the
// editor's save would go into the old one, lost. The replace is given up.
TEST(PosixProfile, ReplaceIsGivenUpWhileAnotherProgramWritesTheFileInPlace)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[Files]\r\nF1=a.log\r\n");
    // Read before the other process opens the file; the version and bytes kept here are what
    // replace compares against.
    const ProfileFileRead existing = profile_file::readWholeFile(file.string(), Writers::ignored);
    ASSERT_EQ(existing.outcome, ProfileReadOutcome::read);
    // Opened without O_TRUNC and never written to, so the file still matches what was read: only
    // the open descriptor can stop the replace.
    const test::HoldingProcess editor(file, O_WRONLY);
    ASSERT_TRUE(editor.holding());
    const std::string temporary = (dir / "VARNEL.INI.new-k3x9q0zp").string();
    ASSERT_EQ(profile_file::writeTemporary(temporary, "[Files]\r\nF1=new.log\r\n", &existing.content).outcome,
        TemporaryOutcome::written);
    EXPECT_EQ(profile_file::replace(temporary, file.string(), &existing.content), ReplaceOutcome::moved);
    EXPECT_EQ(readFile(file), "[Files]\r\nF1=a.log\r\n");
    // Giving up also removes the temporary file, so no leftover stays beside the settings file.
    EXPECT_FALSE(fs::exists(temporary));
}

} // namespace
} // namespace varnel::platform
