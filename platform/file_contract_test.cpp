// What file access by name promises on every system, on real files with a
// real second process holding them. What only one system has (share modes,
// leases, links, devices) is tested beside that system's half.
#include "platform/file.hpp"
#include "tests/support/holding_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <tuple>
#include <utility>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

// gtest builds a new fixture object, and with it a new TempDir, for each test.
class FileContract : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }

    // Measures `name` as the check pass does: opened, its size taken, closed.
    std::pair<FileIdentity, std::int64_t> measure(const std::string& name) const
    {
        // The file is a local, so it is closed again on return; otherwise this process itself
        // would hold the file when a test goes on to delete it.
        const auto file = File::openUnshared(path(name), Links::followAny);
        EXPECT_TRUE(file.ok()) << name;
        // EXPECT_TRUE does not end the helper, so a failed open still needs a value to return:
        // size -1, which no real file has.
        return file.ok() ? std::pair{file->identity(), file->size()} : std::pair{FileIdentity{}, std::int64_t{-1}};
    }

    // Takes every write permission bit away: read-only, for root too.
    void makeReadOnly(const std::string& name) const
    {
        // All three bits have to go, because one that stays would still count as write permission:
        // 0644 becomes 0444.
        fs::permissions(dir / name, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
            fs::perm_options::remove);
    }

    test::TempDir dir;
};

TEST_F(FileContract, OpenUnsharedGivesAWritableFileWithItsSizeAndRefusesTheRest)
{
    writeFile(dir / "a.log", "12345");
    writeFile(dir / "read-only.log", "data");
    makeReadOnly("read-only.log");
    fs::create_directory(dir / "folder");

    const auto opened = File::openUnshared(path("a.log"), Links::followTrusted);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(opened->size(), 5);

    struct Row {
        const char* name;
        std::string file;
    };
    const Row rows[] = {
        {"missing file", path("missing.log")},
        {"no write permission bit", path("read-only.log")},
        {"directory", path("folder")},
        {"empty name", ""},
    };
    // Links::followAny rules out an untrusted link as the cause, so each refusal comes from the
    // file or the name itself.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(File::openUnshared(row.file, Links::followAny).ok());
    }
    EXPECT_EQ(readFile(dir / "read-only.log"), "data");
}

TEST_F(FileContract, OpenUnsharedFailsWhileAnotherProcessHoldsTheFile)
{
    writeFile(dir / "live.log", "held");
    // A process that only reads the file blocks the open just as a writer does.
    for (const int mode : {O_RDONLY, O_WRONLY, O_RDWR}) {
        SCOPED_TRACE(mode);
        // Lives for one round, so each mode is tried with a single holder and the open after the
        // loop finds none.
        test::HoldingProcess holder(dir / "live.log", mode);
        // Stops here when the holder did not get the file: the open below would then succeed and
        // blame the wrong code.
        ASSERT_TRUE(holder.holding());
        const auto file = File::openUnshared(path("live.log"), Links::followAny);
        ASSERT_FALSE(file.ok());
        EXPECT_TRUE(file.error().isHeldByOtherProcess());
    }
    // Once the holder is gone the file opens again.
    EXPECT_TRUE(File::openUnshared(path("live.log"), Links::followAny).ok());
}

TEST_F(FileContract, BackslashesAreDirectorySeparators)
{
    fs::create_directory(dir / "logs");
    writeFile(dir / "logs" / "app.log", "12345");
    // On Linux a backslash is an ordinary character in a file name, so the file is found only if
    // the name is mapped to the system's separators before the open.
    const auto file = File::openUnshared(dir.path().string() + "\\logs\\app.log", Links::followAny);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->size(), 5);
}

TEST_F(FileContract, SizesOfTwoGibibytesAndMoreAreReal)
{
    // 3 GiB is 3,221,225,472, above the 2,147,483,647 that a signed 32-bit size can hold; cut to
    // 32 bits it would read as -1,073,741,824. The 3 is widened before the shift because 3 << 30
    // does not fit a 32-bit int either.
    const std::int64_t size = std::int64_t{3} << 30;
    writeFile(dir / "sparse.log", "");
    // Growing the file sets its length without writing the bytes, so a file system with sparse
    // files needs hardly any space for it.
    fs::resize_file(dir / "sparse.log", static_cast<std::uintmax_t>(size));
    const auto file = File::openUnshared(path("sparse.log"), Links::followAny);
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file->size(), size);
}

TEST_F(FileContract, AppendedLinesEndInCrLfAndReplaceAnEndOfFileMark)
{
    struct Row {
        const char* name;
        std::string before;
        std::string after;
    };
    // Only the last byte found at the first append matters. With two marks, the second is
    // overwritten by the "o" of "one" and the first stays. With a mark before CR LF, the last byte
    // is LF, so nothing is overwritten.
    const Row rows[] = {
        {"empty file", "", "one\r\ntwo\r\n"},
        {"end mark is written over", "old\r\n\x1a", "old\r\none\r\ntwo\r\n"},
        {"only an end mark", "\x1a", "one\r\ntwo\r\n"},
        {"end mark not last is kept", "\x1a\r\n", "\x1a\r\none\r\ntwo\r\n"},
        {"only the last end mark goes", "\x1a\x1a", "\x1aone\r\ntwo\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "run.log", row.before);
        auto file = File::openUnshared(path("run.log"), Links::followTrusted);
        ASSERT_TRUE(file.ok());
        file->appendLine("one");
        file->appendLine("two");
        // The content is compared only after the close, since the lines may stay in the buffer
        // until then. The status also covers failures of the two appends, which return nothing
        // themselves.
        EXPECT_TRUE(file->close(CloseMode::commitToDevice).ok());
        EXPECT_EQ(readFile(dir / "run.log"), row.after);
    }
}

TEST_F(FileContract, DestructorWritesBufferedLines)
{
    writeFile(dir / "run.log", "earlier content\r\n");
    {
        // No close() here on purpose: the end of this block destroys the File, and the buffered
        // line has to reach the disk through that alone.
        auto file = File::openUnshared(path("run.log"), Links::followTrusted);
        ASSERT_TRUE(file.ok());
        file->appendLine("fresh");
    }
    EXPECT_EQ(readFile(dir / "run.log"), "earlier content\r\nfresh\r\n");
}

TEST_F(FileContract, CreateOrReplaceStartsAnEmptyFileAnewAndNeverTouchesAHeldOrReadOnlyOne)
{
    EXPECT_TRUE(createOrReplace(path("new.log")).ok());
    EXPECT_EQ(readFile(dir / "new.log"), "");

    // Deleted and created anew: a hard link keeps the old content.
    writeFile(dir / "old.log", "earlier");
    // Both names lead to the same file, so the link shows which way was taken: emptying old.log in
    // place would empty kept.log too, while deleting it removes just one name.
    fs::create_hard_link(dir / "old.log", dir / "kept.log");
    EXPECT_TRUE(createOrReplace(path("old.log")).ok());
    EXPECT_EQ(readFile(dir / "old.log"), "");
    EXPECT_EQ(readFile(dir / "kept.log"), "earlier");

    writeFile(dir / "held.log", "earlier");
    {
        // A reader is enough to make the file count as held, although it could not lose any lines
        // of its own.
        test::HoldingProcess reader(dir / "held.log", O_RDONLY);
        ASSERT_TRUE(reader.holding());
        const Status created = createOrReplace(path("held.log"));
        ASSERT_FALSE(created.ok());
        EXPECT_TRUE(created.error().isHeldByOtherProcess());
    }
    EXPECT_EQ(readFile(dir / "held.log"), "earlier");

    writeFile(dir / "read-only.log", "earlier");
    makeReadOnly("read-only.log");
    EXPECT_FALSE(createOrReplace(path("read-only.log")).ok());
    EXPECT_EQ(readFile(dir / "read-only.log"), "earlier");

    // Only the file itself is created, never a folder on its way.
    EXPECT_FALSE(createOrReplace(path("no-such-folder/run.log")).ok());
}

TEST_F(FileContract, DeleteRemovesOnlyTheFileMeasuredWhileNobodyHoldsIt)
{
    writeFile(dir / "app.log", "measured");
    // These two variables are filled again by std::tie before each later case, so each deletion is
    // tried against a current measurement and fails only for what happened after it.
    auto [identity, size] = measure("app.log");
    // Another tool swaps a new file in under the same name, while the old one
    // still exists, so the file system cannot give the new one its number.
    writeFile(dir / "swap.log", "new live log");
    // The rename puts another file under the measured name, so `identity` now belongs to a file
    // that app.log no longer leads to.
    fs::rename(dir / "swap.log", dir / "app.log");
    const Status swapped = deleteMeasuredFile(path("app.log"), identity, size);
    ASSERT_FALSE(swapped.ok());
    EXPECT_EQ(swapped.error().kind, SystemError::Kind::swappedMeanwhile);
    EXPECT_EQ(readFile(dir / "app.log"), "new live log");

    // Written to since it was measured: those lines would be lost.
    std::tie(identity, size) = measure("app.log");
    // The size measured was 12 bytes and is now 29, so the measurement no longer fits.
    writeFile(dir / "app.log", "new live log, and a line more");
    EXPECT_FALSE(deleteMeasuredFile(path("app.log"), identity, size).ok());
    EXPECT_EQ(readFile(dir / "app.log"), "new live log, and a line more");

    std::tie(identity, size) = measure("app.log");
    {
        // Opened by a writer since it was measured.
        test::HoldingProcess writer(dir / "app.log", O_WRONLY | O_APPEND);
        ASSERT_TRUE(writer.holding());
        const Status held = deleteMeasuredFile(path("app.log"), identity, size);
        ASSERT_FALSE(held.ok());
        EXPECT_TRUE(held.error().isHeldByOtherProcess());
    }
    EXPECT_EQ(readFile(dir / "app.log"), "new live log, and a line more");

    // The same measurement that was refused a moment ago is accepted now: the writer is gone and
    // left the file unchanged.
    EXPECT_TRUE(deleteMeasuredFile(path("app.log"), identity, size).ok());
    EXPECT_FALSE(fs::exists(dir / "app.log"));
    // With the name gone, a repeated deletion is a failure, not a success with nothing to do.
    EXPECT_FALSE(deleteMeasuredFile(path("app.log"), identity, size).ok());
    // A deletion first sets the file aside under another name. The refused attempts above must
    // have put it back and the successful one must have removed it, or an entry would remain here.
    EXPECT_TRUE(fs::is_empty(dir.path())) << "nothing left aside";
}

TEST_F(FileContract, NoLinkOnTheWayMeansNothingToName)
{
    std::filesystem::create_directories(dir / "logs" / "app");
    writeFile(dir / "logs" / "app" / "app.log", "lines");
    // The three names cover a file that is there, a missing file in an existing folder, and a
    // missing folder. Something missing on the way is not a link, so the answer stays empty.
    for (const std::string& name : {path("logs/app/app.log"), path("logs/app/missing.log"), path("missing/x.log")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(describeUntrustedLink(name), "");
    }
    // Unlike measure(), this keeps the file open between measuring and deleting, so no identity or
    // size has to be passed on: deleteMeasured() works on the open file and closes it.
    Result<File> measured = File::openToMeasure(path("logs/app/app.log"));
    ASSERT_TRUE(measured.ok());
    EXPECT_EQ(measured->size(), 5);
    EXPECT_TRUE(measured->deleteMeasured().ok());
    EXPECT_FALSE(fs::exists(dir / "logs" / "app" / "app.log"));
}

} // namespace
} // namespace varnel::platform
