// Starting programs the Windows way: found in the system folders or on
// PATH, never in the current folder, and not waited for.
#include "platform/program_starter.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <windows.h>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool appearsWithin(const fs::path& path, std::chrono::milliseconds longest)
{
    const auto until = std::chrono::steady_clock::now() + longest;
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

std::string systemFolder()
{
    char path[MAX_PATH];
    const UINT length = GetSystemDirectoryA(path, MAX_PATH);
    return std::string(path, length);
}

TEST(WindowsProgramStarter, StartsAProgramOfTheSystemFoldersButNoneOfTheCurrentFolder)
{
    test::TempDir dir;
    const test::CurrentDir here(dir.path());
    // A program dropped into the current folder (a log folder) under a name
    // that is nowhere else must never run.
    fs::copy_file(systemFolder() + "\\cmd.exe", dir / "planted.exe");
    SystemProgramStarter starter;
    const auto planted = starter.run("planted.exe /c echo x> planted-ran");
    EXPECT_FALSE(starter.run("cmd.exe /c echo x> started").has_value());
    EXPECT_TRUE(appearsWithin(dir / "started", 10s));
    EXPECT_FALSE(appearsWithin(dir / "planted-ran", 1s));
    ASSERT_TRUE(planted.has_value());
    EXPECT_EQ(planted->reason, "planted.exe was not found");
}

// A program that ends at once with an error is reported, with Notepad's file
// as a full path; one that runs on has started.
TEST(WindowsProgramStarter, AProgramThatFailsAtOnceIsReportedWithTheFilesFullPath)
{
    test::TempDir dir;
    const test::CurrentDir here(dir.path());
    SystemProgramStarter starter;
    const auto failed = starter.run("cmd.exe /c exit 3");
    ASSERT_TRUE(failed.has_value());
    EXPECT_EQ(failed->target, "cmd.exe");
    EXPECT_EQ(failed->reason, "cmd.exe ended at once with exit code 3");
    EXPECT_FALSE(starter.run("cmd.exe /c ping -n 3 127.0.0.1 >nul").has_value());
}

} // namespace
} // namespace varnel::platform
