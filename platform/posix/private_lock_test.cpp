// The private lock: which process held it when a wait ran out, and which
// folders it refuses to put its lock files in.
#include "platform/posix/private_lock.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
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

TEST(PrivateLockTest, UserFolderIsMadePrivateAndOnlyAFolderOfTheUsersOwnIsUsed)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as another user and plant another user's folder";
    const test::TempDir runtime;
    // The directory is root's, so user 65534 could not make a folder in it without this.
    fs::permissions(runtime.path(), fs::perms::all);
    const fs::path folder = runtime / "varnel";
    const auto asNobody = [&] {
        return inChild([&] {
            // The group goes first, since a process that has given up root may no longer change
            // it.
            if (setgid(65534) != 0 || setuid(65534) != 0)
                return 101;
            setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
            const PrivateLock lock = PrivateLock::acquire("test", "/x/VARNEL.LOG", 0ms);
            // 0 is a lock held, 2 a refusal over the folder and 3 some other failure, so a planted
            // folder must be refused for the right reason.
            return lock.held() ? 0 : lock.reason().find("lock folder") != std::string::npos ? 2 : 3;
        });
    };
    struct Row {
        const char* name;
        std::function<void()> plant;
        int expected;
    };
    const Row rows[] = {
        {"made when missing", [] {}, 0},
        {"a link to another folder", [&] { fs::create_directory_symlink("/tmp", folder); }, 2},
        {"another user's folder", [&] { fs::create_directory(folder); }, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the row before left behind; a link is removed itself, and its target /tmp is
        // not touched.
        fs::remove_all(folder);
        row.plant();
        EXPECT_EQ(asNobody(), row.expected);
    }
    // The folder made for nobody is nobody's, and nobody else's to enter.
    fs::remove_all(folder);
    ASSERT_EQ(asNobody(), 0);
    struct stat status { };
    ASSERT_EQ(lstat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

} // namespace
} // namespace varnel::platform
