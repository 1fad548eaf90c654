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
    starter.run("planted.exe /c echo x> planted-ran");
    starter.run("cmd.exe /c echo x> started");
    EXPECT_TRUE(appearsWithin(dir / "started", 10s));
    EXPECT_FALSE(appearsWithin(dir / "planted-ran", 1s));
    starter.run("no-such-program.exe file"); // silently nothing
}

} // namespace
} // namespace varnel::platform
