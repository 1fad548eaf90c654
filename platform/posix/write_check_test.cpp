// Why a settings file cannot be written, for a user who may not write it.
#include "platform/write_check.hpp"

#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;

TEST(WriteCheckTest, AFolderTheUserMayNotWriteIsNamedWithItsReason)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run as nobody";
    const test::TempDir dir;
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const fs::path folder = dir / "settings";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    test::writeFile(folder / "VARNEL.INI", "[Files]\r\n");
    fs::permissions(folder / "VARNEL.INI", fs::perms::all);
    int answer[2];
    ASSERT_EQ(pipe(answer), 0);
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0 || chdir(folder.c_str()) != 0)
            _exit(1);
        const std::string why = whyNotWritable(".\\VARNEL.INI");
        (void)!write(answer[1], why.data(), why.size());
        _exit(0);
    }
    close(answer[1]);
    std::string why;
    char chunk[256];
    for (ssize_t got; (got = read(answer[0], chunk, sizeof chunk)) > 0;)
        why.append(chunk, static_cast<std::size_t>(got));
    close(answer[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_TRUE(why.starts_with("cannot create a file in " + fs::canonical(folder).string() + ": ")) << why;
}

} // namespace
} // namespace varnel::platform
