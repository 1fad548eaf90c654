// File access by name on real files, with real second processes holding them.
#include "platform/file.hpp"
#include "platform/posix/deletion_seam.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_identity.hpp"
#include "tests/support/holding_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

constexpr uid_t nobody = 65534;

class FileTest : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir / name).string(); }

    test::TempDir dir;
};

TEST_F(FileTest, OpenUnsharedRefusesWhatItMustNotTouch)
{
    writeFile(dir / "read-only.log", "data");
    fs::permissions(dir / "read-only.log", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::create_directory(dir / "folder");
    struct Row {
        const char* name;
        std::string file;
        int error;
    };
    const Row rows[] = {
        {"missing file", path("missing.log"), ENOENT},
        // Without write bits even root is refused: the file counts as read-only.
        {"no write permission bit", path("read-only.log"), EACCES},
        {"directory", path("folder"), EISDIR},
        {"empty name", "", ENOENT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto file = File::openUnshared(row.file, Links::followAny);
        ASSERT_FALSE(file.ok());
        EXPECT_EQ(file.error().code, row.error);
    }
    EXPECT_EQ(readFile(dir / "read-only.log"), "data");
}

// A run without the instance lock: another run's line that lands after the
// open is kept, the next lines go after it, and an end mark stays.
TEST_F(FileTest, LinesAppendedAtTheEndOnlyNeverOverwriteWhatCameMeanwhile)
{
    writeFile(dir / "VARNEL.LOG", "first\r\n\x1a");
    auto file = File::openUnshared(path("VARNEL.LOG"), Links::followAny);
    ASSERT_TRUE(file.ok());
    file->appendAtEndOnly();
    {
        const int other = ::open(path("VARNEL.LOG").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(::write(other, "other\r\n", 7), 7);
        ::close(other);
    }
    file->appendLine("mine");
    file->writeLines();
    file->appendLine("last");
    ASSERT_TRUE(file->close(CloseMode::plain).ok());
    EXPECT_EQ(readFile(dir / "VARNEL.LOG"),
        "first\r\n\x1a"
        "other\r\nmine\r\nlast\r\n");
}

TEST_F(FileTest, ProcFallbackSeesOtherHoldersButNotOurOwnDescriptor)
{
    writeFile(dir / "a.log", "a");
    const int own = open(path("a.log").c_str(), O_RDWR);
    ASSERT_GE(own, 0);
    struct stat status { };
    ASSERT_EQ(fstat(own, &status), 0);
    const FileIdentity identity = identityOf(status);
    const auto held = [&] { return testOtherDescriptors(identity, own).error().isHeldByOtherProcess(); };
    const auto nobody = [&] { return testOtherDescriptors(identity, own).ok(); };

    EXPECT_TRUE(nobody());
    {
        test::HoldingProcess reader(dir / "a.log", O_RDONLY);
        ASSERT_TRUE(reader.holding());
        EXPECT_TRUE(held());
    }
    EXPECT_TRUE(nobody());
    // A second descriptor of our own holds it too, as it does for a lease.
    const int second = open(path("a.log").c_str(), O_RDONLY);
    EXPECT_TRUE(held());
    close(second);
    close(own);
}

// Opens `file` as a user who may write it but not take a lease on it, so the
// /proc fall-back decides. The child's exit code tells the outcome.
int openAsOtherUser(const std::string& file)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(3);
        const auto opened = File::openUnshared(file, Links::followAny);
        _exit(opened.ok()                                                  ? 0
                : opened.error().isHeldByOtherProcess()                    ? 1
                : opened.error().kind == SystemError::Kind::holdersUnknown ? 4
                                                                           : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(FileTest, WhereALeaseIsRefusedAndOtherUsersCannotBeSeenTheOpenFailsAsUnknown)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to open the file as another user";
    fs::permissions(dir.path(), fs::perms::all);
    writeFile(dir / "shared.log", "data");
    fs::permissions(dir / "shared.log", fs::perms::all);
    // That user cannot look at root's processes: whether or not one of them
    // holds the file, nobody can prove it is free, so the open fails, and
    // says that nobody can tell rather than blaming a holder.
    EXPECT_EQ(openAsOtherUser(path("shared.log")), 4);
    for (const int mode : {O_RDONLY, O_WRONLY}) {
        test::HoldingProcess holder(dir / "shared.log", mode);
        ASSERT_TRUE(holder.holding());
        EXPECT_EQ(openAsOtherUser(path("shared.log")), 4);
    }
    // The file's owner takes the lease and is told the truth.
    ASSERT_EQ(chown(path("shared.log").c_str(), nobody, nobody), 0);
    EXPECT_EQ(openAsOtherUser(path("shared.log")), 0);
    test::HoldingProcess holder(dir / "shared.log", O_RDONLY);
    ASSERT_TRUE(holder.holding());
    EXPECT_EQ(openAsOtherUser(path("shared.log")), 1);
}

TEST_F(FileTest, CreateOrReplaceKeepsTheNamesCaseAndLeavesAFifoAlone)
{
    EXPECT_TRUE(createOrReplace(path("New.Log")).ok());
    EXPECT_TRUE(fs::exists(dir / "New.Log"));
    EXPECT_FALSE(fs::exists(dir / "NEW.LOG")) << "on a case-sensitive file system that is another file";
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0666), 0);
    EXPECT_FALSE(createOrReplace(path("fifo")).ok());
    EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
}

TEST_F(FileTest, WrittenFilesFollowOnlyLinksOfRootOrTheOwnUser)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    writeFile(dir / "target.log", "someone else's file");
    fs::create_symlink("target.log", dir / "planted.log");
    ASSERT_EQ(lchown(path("planted.log").c_str(), nobody, nobody), 0);
    fs::create_symlink(dir / "missing-target.log", dir / "planted-new.log");
    ASSERT_EQ(lchown(path("planted-new.log").c_str(), nobody, nobody), 0);
    fs::create_symlink("target.log", dir / "own.log");

    const auto planted = File::openUnshared(path("planted.log"), Links::followTrusted);
    ASSERT_FALSE(planted.ok());
    EXPECT_EQ(planted.error().kind, SystemError::Kind::untrustedLink);
    EXPECT_FALSE(createOrReplace(path("planted.log")).ok());
    EXPECT_FALSE(createOrReplace(path("planted-new.log")).ok());
    EXPECT_FALSE(fs::exists(dir / "missing-target.log"));
    EXPECT_EQ(readFile(dir / "target.log"), "someone else's file");
    // Measuring reads through any link.
    EXPECT_TRUE(File::openUnshared(path("planted.log"), Links::followAny).ok());
    // A link of the program's own user is followed, for writing too.
    auto own = File::openUnshared(path("own.log"), Links::followTrusted);
    ASSERT_TRUE(own.ok());
    own->appendLine("added");
    EXPECT_TRUE(own->close(CloseMode::plain).ok());
    EXPECT_EQ(readFile(dir / "target.log"), "someone else's fileadded\r\n");
}

// Measures `name` as the check pass does: opened, its size taken, closed.
std::pair<FileIdentity, std::int64_t> measure(const std::string& name)
{
    const auto file = File::openUnshared(name, Links::followAny);
    EXPECT_TRUE(file.ok());
    return file.ok() ? std::pair{file->identity(), file->size()} : std::pair{FileIdentity{}, std::int64_t{-1}};
}

TEST_F(FileTest, FileSwappedInAtTheMomentItIsSetAsideIsNeverDeleted)
{
    writeFile(dir / "app.log", "measured");
    const auto [identity, size] = measure(path("app.log"));
    // Another tool's file takes the set-aside name the moment the measured
    // one gets it, so only the look at the renamed file can tell them apart.
    writeFile(dir / "other.log", "not measured");
    setDeletionHook([&](DeletionMoment moment, const std::string& aside, int) {
        if (moment != DeletionMoment::setAside)
            return;
        fs::rename(aside, dir / "measured.saved");
        fs::rename(dir / "other.log", aside);
    });
    const Status deleted = deleteMeasuredFile(path("app.log"), identity, size);
    setDeletionHook({});
    ASSERT_FALSE(deleted.ok());
    EXPECT_EQ(deleted.error().kind, SystemError::Kind::swappedMeanwhile);
    EXPECT_EQ(readFile(dir / "app.log"), "not measured");
    EXPECT_EQ(readFile(dir / "measured.saved"), "measured");
}

TEST_F(FileTest, LinesOfAWriterThatReachesTheFileAsItIsUnlinkedAreKept)
{
    writeFile(dir / "app.log", "measured\n");
    const auto [identity, size] = measure(path("app.log"));
    // A writer that found the file by its name just before it was set aside
    // gets to its open only now: through the descriptor's own link, as the
    // name is gone. Its open waits for the lease, so the hook waits for the
    // lease to show the break.
    pid_t writer = -1;
    setDeletionHook([&](DeletionMoment moment, const std::string&, int descriptor) {
        if (moment != DeletionMoment::unlinked)
            return;
        const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor);
        writer = fork();
        if (writer == 0) {
            const int fd = open(own.c_str(), O_WRONLY | O_APPEND);
            _exit(fd >= 0 && write(fd, "late line\n", 10) == 10 ? 0 : 1);
        }
        while (fcntl(descriptor, F_GETLEASE) == F_WRLCK)
            usleep(100);
    });
    const Status deleted = deleteMeasuredFile(path("app.log"), identity, size);
    setDeletionHook({});
    int status = -1;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(deleted.ok());
    EXPECT_EQ(readFile(dir / "app.log"), "late line\n");
}

TEST_F(FileTest, DeleteRemovesNeitherALinkNorTheFileItLeadsTo)
{
    writeFile(dir / "real.log", "the bytes");
    fs::create_symlink("real.log", dir / "link.log");
    const auto [identity, size] = measure(path("link.log"));
    EXPECT_EQ(size, 9);
    const Status deleted = deleteMeasuredFile(path("link.log"), identity, size);
    ASSERT_FALSE(deleted.ok());
    EXPECT_EQ(deleted.error().kind, SystemError::Kind::namedThroughLink);
    EXPECT_TRUE(fs::is_symlink(dir / "link.log"));
    EXPECT_EQ(readFile(dir / "real.log"), "the bytes");
}

} // namespace
} // namespace varnel::platform
