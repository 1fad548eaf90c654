// The private lock: which process held it when a wait ran out, and which
// folders it refuses to put its lock files in.
#include "platform/posix/private_lock.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Runs `body` in a child process; its result is the child's exit code.
int inChild(const std::function<int()>& body)
{
    // The child leaves by _exit, so it runs none of the parent's exit handlers and flushes none of
    // its copied output. 100 stands for a child that did not exit by itself, such as one ended by
    // a signal.
    const pid_t child = fork();
    if (child == 0)
        _exit(body());
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

TEST(PrivateLockTest, WaitThatRunsOutNamesTheProcessThatHeldIt)
{
    // The process id in the path gives each test run a lock of its own, so runs side by side don't
    // block each other.
    const std::string path = "/some/folder/" + std::to_string(getpid()) + "/VARNEL.LOG";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const PrivateLock lock = PrivateLock::acquire("test", path, 0ms);
        const char state = lock.held() ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        pause();
        _exit(0);
    }
    char state = 'n';
    // Waits for the child's byte, so the timed wait below starts only once the lock is known to be
    // taken.
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    ASSERT_EQ(state, 'y');
    const PrivateLock waited = PrivateLock::acquire("test", path, 50ms);
    kill(holder, SIGKILL);
    // Once the child is reaped its descriptors are closed, which the last acquire relies on, as it
    // tries just once.
    waitpid(holder, nullptr, 0);
    EXPECT_FALSE(waited.held());
    EXPECT_TRUE(waited.waitRanOut());
    EXPECT_TRUE(waited.reason().starts_with("process " + std::to_string(holder) + " (")) << waited.reason();
    // The holder's end releases it.
    EXPECT_TRUE(PrivateLock::acquire("test", path, 0ms).held());
}

TEST(PrivateLockTest, LockNamesTellPathsApartAndStayReadable)
{
    // The last parts are the same here, so only the hash can tell the names apart; in the next
    // line the path is the same and only the kind differs.
    EXPECT_NE(privateLockName("run-log", "/a/VARNEL.LOG"), privateLockName("run-log", "/b/VARNEL.LOG"));
    EXPECT_NE(privateLockName("run-log", "/a/x"), privateLockName("settings", "/a/x"));
    const std::string name = privateLockName("run-log", "/var/log/my log:1");
    EXPECT_TRUE(name.starts_with("run-log-")) << name;
    EXPECT_TRUE(name.ends_with("-my_log_1.lock")) << name;
}

constexpr uid_t nobody = 65534;

// Runs `body` in a child process as user nobody.
int asNobody(const std::function<int()>& body)
{
    return inChild([&] {
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
            return 101;
        return body();
    });
}

TEST(PrivateLockTest, UserFolderIsMadePrivateAndOnlyAFolderOfTheUsersOwnIsUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user and plant another user's folder";
    // Nobody's runtime folder is nobody's own, as the system makes it.
    const test::TempDir runtime;
    ASSERT_EQ(chown(runtime.path().c_str(), nobody, nobody), 0);
    fs::permissions(runtime.path(), fs::perms::owner_all);
    const fs::path folder = runtime / "varnel";
    const auto lockAsNobody = [&] {
        return asNobody([&] {
            setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            const PrivateLock lock = PrivateLock::acquire("test", "/x/VARNEL.LOG", 0ms);
            return lock.held() ? 0 : lock.reason().find("no private place") != std::string::npos ? 2 : 3;
        });
    };
    struct Row {
        const char* name;
        std::function<void()> plant;
        int expected;
    };
    // Nobody has no home and no folder of its own beside /x: where its
    // runtime place is taken, it has no lock.
    const Row rows[] = {
        {"made when missing", [] {}, 0},
        {"a link to another folder", [&] { fs::create_directory_symlink("/tmp", folder); }, 2},
        {"another user's folder", [&] { fs::create_directory(folder); }, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder);
        row.plant();
        EXPECT_EQ(lockAsNobody(), row.expected);
    }
    // The folder made for nobody is nobody's, and nobody else's to enter.
    fs::remove_all(folder);
    ASSERT_EQ(lockAsNobody(), 0);
    struct stat status { };
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, nobody);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

// Root's first place taken by another user in every way a user can take it:
// the lock goes to the next place, a folder of root's own, and another
// user's lock file never makes the run wait.
TEST(PrivateLockTest, APlaceAnotherUserTookIsPassedOverAndTheirLockFileIsNeverWaitedFor)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user and plant another user's folder";
    const test::TempDir base;
    fs::permissions(base.path(), fs::perms::all | fs::perms::sticky_bit);
    const fs::path first = base / "varnel";
    const fs::path elsewhere = base / "elsewhere";
    const fs::path next = base / "next";
    const std::vector<LockPlace> places{{base.path().string(), {"varnel"}}, {base.path().string(), {"next"}}};
    const std::string name = privateLockName("test", "/x/VARNEL.LOG");
    // Nobody makes `path` a folder open to all with its own lock file in it.
    const auto nobodysFolder = [&](const fs::path& path) {
        ASSERT_EQ(asNobody([&] {
            if (mkdir(path.c_str(), 0777) != 0 || chmod(path.c_str(), 0777) != 0)
                return 1;
            const int fd = open((path / name).c_str(), O_RDWR | O_CREAT, 0666);
            return fd >= 0 ? 0 : 2;
        }),
            0);
    };
    struct Row {
        const char* name;
        std::function<void()> plant;
        fs::path used;
    };
    const Row rows[] = {
        {"free", [] {}, first},
        {"another user's folder", [&] { nobodysFolder(first); }, next},
        {"another user's link to a folder of root's",
            [&] {
                fs::create_directory(elsewhere);
                ASSERT_EQ(asNobody([&] { return symlink(elsewhere.c_str(), first.c_str()); }), 0);
            },
            next},
        {"a file of another user",
            [&] { ASSERT_EQ(asNobody([&] { return creat(first.c_str(), 0666) >= 0 ? 0 : 1; }), 0); }, next},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const fs::path& path : {first, elsewhere, next})
            fs::remove_all(path);
        row.plant();
        const PrivateLock lock = PrivateLock::acquireAmong(places, "test", "/x/VARNEL.LOG", 0ms);
        EXPECT_TRUE(lock.held()) << lock.reason();
        struct stat status { };
        ASSERT_EQ(lstat((row.used / name).c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 0u);
        EXPECT_FALSE(fs::exists(elsewhere / name)) << "never through the link";
        ASSERT_EQ(lstat(row.used.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
    }
}

// Root's own folder found open to all, with another user's lock file, link
// or FIFO under the lock's name (and another user holding that file locked):
// the folder is made private, what was planted is replaced by root's own
// lock file, and the lock is taken at once.
TEST(PrivateLockTest, OwnFolderOpenToAllIsMadePrivateAndAPlantedLockFileReplaced)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user and plant another user's files";
    const test::TempDir base;
    const fs::path folder = base / "varnel";
    const std::vector<LockPlace> places{{base.path().string(), {"varnel"}}};
    const std::string name = privateLockName("test", "/x/VARNEL.LOG");
    const fs::path lockFile = folder / name;
    struct Row {
        const char* name;
        std::function<int()> plant; // as nobody
    };
    const Row rows[] = {
        {"another user's lock file", [&] { return creat(lockFile.c_str(), 0666) >= 0 ? 0 : 1; }},
        {"another user's link", [&] { return symlink((base / "target").c_str(), lockFile.c_str()); }},
        {"another user's FIFO", [&] { return mkfifo(lockFile.c_str(), 0666); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(folder);
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
        ASSERT_EQ(asNobody(row.plant), 0);
        // Nobody holds the planted file locked, as a lock thief would.
        int ready[2];
        ASSERT_EQ(pipe(ready), 0);
        const pid_t thief = fork();
        if (thief == 0) {
            if (setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(1);
            const int fd = open(lockFile.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW);
            const char state = fd >= 0 && flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
            (void)!write(ready[1], &state, 1);
            pause();
            _exit(0);
        }
        char state = 'n';
        ASSERT_EQ(read(ready[0], &state, 1), 1);
        close(ready[0]);
        close(ready[1]);
        const PrivateLock lock = PrivateLock::acquireAmong(places, "test", "/x/VARNEL.LOG", 50ms);
        kill(thief, SIGKILL);
        waitpid(thief, nullptr, 0);
        EXPECT_TRUE(lock.held()) << lock.reason();
        struct stat status { };
        ASSERT_EQ(lstat(lockFile.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        EXPECT_EQ(status.st_uid, 0u);
        ASSERT_EQ(lstat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0700u);
        fs::remove(base / "target");
    }
}

// A place whose folders others may change (renaming this user's folder away
// and putting theirs there) is passed over, whoever owns it.
TEST(PrivateLockTest, PlaceInAFolderOthersMayChangeIsPassedOver)
{
    const test::TempDir openToAll;
    fs::permissions(openToAll.path(), fs::perms::all);
    const test::TempDir withSharedFolder;
    fs::create_directory(withSharedFolder / "shared");
    fs::permissions(withSharedFolder / "shared", fs::perms::all);
    const test::TempDir last;
    const std::vector<LockPlace> places{{openToAll.path().string(), {"varnel"}},
        {withSharedFolder.path().string(), {"shared", "varnel"}}, {last.path().string(), {"next"}}};
    const PrivateLock lock = PrivateLock::acquireAmong(places, "test", "/x/VARNEL.LOG", 0ms);
    EXPECT_TRUE(lock.held()) << lock.reason();
    EXPECT_TRUE(fs::exists(last / "next" / privateLockName("test", "/x/VARNEL.LOG")));
    EXPECT_FALSE(fs::exists(openToAll / "varnel"));
    EXPECT_FALSE(fs::exists(withSharedFolder / "shared" / "varnel"));
}

// Every user has a place of the user's own after the runtime place: the
// home folder's cache, then a folder beside the guarded file.
TEST(PrivateLockTest, PlacesAfterTheRuntimeFolderAreTheUsersOwn)
{
    const auto places = lockPlaces(0, "/var/log/VARNEL.LOG");
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].base, "/run");
    EXPECT_EQ(places[0].folders, std::vector<std::string>{"varnel"});
    EXPECT_EQ(places[1].folders, (std::vector<std::string>{".cache", "varnel"}));
    EXPECT_EQ(places[2].base, "/var/log");
    EXPECT_EQ(places[2].folders, std::vector<std::string>{".varnel-locks-0"});
}

} // namespace
} // namespace varnel::platform
