// The walk along a name, as root against links that another user made, and
// as the owner of an allowed link: what is measured, deleted, set aside,
// trimmed or created is never reached through someone else's link.
#include "platform/posix/path_walk.hpp"

#include "platform/file.hpp"
#include "platform/posix/deletion_seam.hpp"
#include "platform/trim.hpp"
#include "tests/support/holding_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

constexpr uid_t nobody = 65534;

// Runs `step` in a child process as user nobody; whether it returned true.
bool asNobody(const std::function<bool()>& step)
{
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            _exit(3);
        _exit(step() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The shape in a temporary folder: pub belongs to nobody, root-only
// to root and holds root's log; links are made in pub.
class PathWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "needs root to let another user make links";
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        fs::create_directory(dir / "pub");
        ASSERT_EQ(chown((dir / "pub").c_str(), nobody, nobody), 0);
        fs::create_directory(dir / "root-only");
        fs::permissions(dir / "root-only", fs::perms::owner_all);
        writeFile(dir / "root-only" / "f.log", rootLines());
    }

    // Root's log: a few blocks of whole lines, so a trim would have blocks
    // to remove.
    static std::string rootLines()
    {
        std::string lines;
        for (int n = 0; n < 2000; ++n)
            lines += "root's own line\n";
        return lines;
    }

    // A link at `link` to `target`, made by nobody.
    void plantLink(const fs::path& target, const fs::path& link)
    {
        ASSERT_TRUE(asNobody([&] { return symlink(target.c_str(), link.c_str()) == 0; }));
        struct stat status { };
        ASSERT_EQ(lstat(link.c_str(), &status), 0);
        ASSERT_EQ(status.st_uid, nobody);
    }

    std::string rootLog() const { return readFile(dir / "root-only" / "f.log"); }

    test::TempDir dir;
};

struct Planted {
    const char* name;
    const char* link; // under pub, made by nobody
    const char* target; // under the temporary folder
    const char* configured; // under the temporary folder
    const char* refusedLink; // what the line names, under the temporary folder
};

const Planted plantedRows[] = {
    {"a folder on the way", "pub/sub", "root-only", "pub/sub/f.log", "pub/sub"},
    {"the name itself", "pub/f.log", "root-only/f.log", "pub/f.log", "pub/f.log"},
    // Named where it really is: root's link led there.
    {"a folder behind root's own link", "pub/sub", "root-only", "own/sub/f.log", "pub/sub"},
};

TEST_F(PathWalkTest, LinkOfAnotherUserStopsMeasuringDeletingTrimmingAndCreating)
{
    fs::create_directory_symlink(dir / "pub", dir / "own");
    for (const Planted& row : plantedRows) {
        SCOPED_TRACE(row.name);
        fs::remove(dir / "pub" / "sub");
        fs::remove(dir / "pub" / "f.log");
        plantLink(dir / row.target, dir / row.link);
        const std::string configured = (dir / row.configured).string();

        const Result<File> measured = File::openToMeasure(configured);
        ASSERT_FALSE(measured.ok());
        EXPECT_EQ(measured.error().kind, SystemError::Kind::untrustedLink);
        struct stat status { };
        ASSERT_EQ(stat((dir / "root-only" / "f.log").c_str(), &status), 0);
        const Status deleted
            = deleteMeasuredFile(configured, FileIdentity(status.st_dev, status.st_ino), status.st_size);
        EXPECT_EQ(deleted.error().kind, SystemError::Kind::untrustedLink);
        EXPECT_EQ(File::openUnshared(configured, Links::followTrusted).error().kind, SystemError::Kind::untrustedLink);
        {
            // Held by a writer in append mode, as a trim needs.
            test::HoldingProcess writer(dir / "root-only" / "f.log", O_WRONLY | O_APPEND);
            ASSERT_TRUE(writer.holding());
            EXPECT_EQ(trimHeldFile(configured, 1000, 100).kind, TrimOutcome::Kind::refused);
        }
        EXPECT_EQ(describeUntrustedLink(configured),
            (dir / row.refusedLink).string() + ", a symbolic link of user nobody (UID 65534)");
        EXPECT_EQ(rootLog(), rootLines());

        // Nothing is created, emptied or put back behind the link either.
        const std::string sibling = fs::path(configured).parent_path() / "new.log";
        if (std::string(row.link) == "pub/sub") {
            EXPECT_EQ(createOrReplace(sibling).error().kind, SystemError::Kind::untrustedLink);
        }
        EXPECT_EQ(createOrReplace(configured).error().kind, SystemError::Kind::untrustedLink);
        EXPECT_FALSE(fs::exists(dir / "root-only" / "new.log"));
        EXPECT_EQ(rootLog(), rootLines());
    }
}

TEST_F(PathWalkTest, LeftoverBehindALinkOfAnotherUserIsNeitherPutBackNorDeleted)
{
    plantLink(dir / "root-only", dir / "pub" / "sub");
    fs::rename(dir / "root-only" / "f.log", dir / "root-only" / "f.log.varnel-deleting");
    const std::string configured = (dir / "pub" / "sub" / "f.log").string();
    for (const LeftoverAction action : {LeftoverAction::putBackOnly, LeftoverAction::putBackOrDelete}) {
        EXPECT_TRUE(settleSetAsideLeftovers(configured, action).empty());
        EXPECT_FALSE(fs::exists(dir / "root-only" / "f.log"));
    }
    writeFile(dir / "root-only" / "f.log", "newer");
    EXPECT_TRUE(settleSetAsideLeftovers(configured, LeftoverAction::putBackOrDelete).empty());
    EXPECT_EQ(readFile(dir / "root-only" / "f.log.varnel-deleting"), rootLines());
}

TEST_F(PathWalkTest, LinksOfRootOrTheOwnUserAreFollowedAndTheDeletionActsBehindThem)
{
    // A trim is never made through a link, not even root's own.
    fs::create_symlink(dir / "root-only" / "f.log", dir / "pub" / "root.log");
    {
        test::HoldingProcess writer(dir / "root-only" / "f.log", O_WRONLY | O_APPEND);
        ASSERT_TRUE(writer.holding());
        const TrimOutcome trim = trimHeldFile((dir / "pub" / "root.log").string(), 1000, 100);
        EXPECT_EQ(trim.kind, TrimOutcome::Kind::refused);
        EXPECT_EQ(trim.reason, "it is a symbolic link");
    }
    EXPECT_EQ(rootLog(), rootLines());

    // Root's own link on the way: measured and deleted in the folder it
    // leads to.
    fs::create_directory_symlink(dir / "root-only", dir / "pub" / "own");
    const std::string throughOwn = (dir / "pub" / "own" / "f.log").string();
    EXPECT_EQ(describeUntrustedLink(throughOwn), "");
    Result<File> measured = File::openToMeasure(throughOwn);
    ASSERT_TRUE(measured.ok());
    EXPECT_EQ(measured->size(), static_cast<std::int64_t>(rootLines().size()));
    EXPECT_TRUE(measured->deleteMeasured().ok());
    EXPECT_FALSE(fs::exists(dir / "root-only" / "f.log"));

    // Nobody's own link, in nobody's folder, to nobody's file, as nobody:
    // followed for measuring, and the file deleted through the folder link.
    fs::create_directory(dir / "pub" / "logs");
    writeFile(dir / "pub" / "logs" / "app.log", "nobody's lines\n");
    ASSERT_EQ(chown((dir / "pub" / "logs").c_str(), nobody, nobody), 0);
    ASSERT_EQ(chown((dir / "pub" / "logs" / "app.log").c_str(), nobody, nobody), 0);
    plantLink("logs", dir / "pub" / "mine");
    const std::string throughNobodys = (dir / "pub" / "mine" / "app.log").string();
    EXPECT_EQ(File::openToMeasure(throughNobodys).error().kind, SystemError::Kind::untrustedLink);
    EXPECT_TRUE(asNobody([&] {
        Result<File> file = File::openToMeasure(throughNobodys);
        return file.ok() && file->size() == 15 && file->deleteMeasured().ok();
    }));
    EXPECT_FALSE(fs::exists(dir / "pub" / "logs" / "app.log"));
}

TEST_F(PathWalkTest, FolderSwappedForALinkAfterTheMeasurementIsNotActedThrough)
{
    fs::create_directory(dir / "pub" / "sub");
    writeFile(dir / "pub" / "sub" / "f.log", "nobody's lines\n");
    ASSERT_EQ(chown((dir / "pub" / "sub").c_str(), nobody, nobody), 0);
    Result<File> measured = File::openToMeasure((dir / "pub" / "sub" / "f.log").string());
    ASSERT_TRUE(measured.ok());
    // The folder's owner swaps it for a link to root's folder before the
    // deletion: the deletion still acts in the folder measured.
    ASSERT_TRUE(asNobody([&] { return rename((dir / "pub" / "sub").c_str(), (dir / "pub" / "old").c_str()) == 0; }));
    plantLink(dir / "root-only", dir / "pub" / "sub");
    bool rootLogInPlace = false;
    setDeletionHook([&](DeletionMoment moment, const std::string&, int) {
        if (moment == DeletionMoment::setAside)
            rootLogInPlace = fs::exists(dir / "root-only" / "f.log");
    });
    const Status deleted = measured->deleteMeasured();
    setDeletionHook({});
    EXPECT_TRUE(deleted.ok());
    EXPECT_TRUE(rootLogInPlace);
    EXPECT_EQ(rootLog(), rootLines());
    EXPECT_FALSE(fs::exists(dir / "pub" / "old" / "f.log"));
}

} // namespace
} // namespace varnel::platform
