/*
 * Puts the settings-file writer under stress with real processes and awkward content. Forked
 * children write through their own SystemProfile while the parent kills them or lets two compete,
 * then the parent compares the file's bytes with what may legally stand there. The directory is
 * listed as well, since temporary files beside the settings file show how a write ended. The last
 * test stays in one process and checks that large or binary content survives a write.
 */
#include "platform/profile.hpp"
#include "profile/lines.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace varnel::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// A child process running `body`; it ends with 0 when body returns true.
pid_t startChild(const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    // The child leaves through _exit, so it never returns into the test and runs no destructor of
    // the parent's objects, such as the one of TempDir.
    if (pid == 0)
        ::_exit(body() ? 0 : 1);
    return pid;
}

// Gives the raw wait status: 0 means a normal exit with code 0, and a kill can still be told from
// an exit.
int waitFor(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

std::vector<std::string> otherEntries(const fs::path& dir, const std::string& settingsName)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename() != settingsName)
            names.push_back(entry.path().filename().string());
    return names;
}

// The complete file around one value, so that comparing whole contents also catches damage outside
// `k`.
std::string killedFrame(const std::string& value)
{
    return ";keep me\r\n[Other]\r\nx=1\r\n[S]\r\nbefore=1\r\nk=" + value + "\r\nafter=2\r\n\r\n[T]\r\ny=2\r\n";
}

TEST(ProfileRobustness, KilledWriterLeavesTheOldOrTheNewFile)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    const std::string shortValue = "a";
    const std::string longValue(200000, 'b'); // long enough to be caught in the middle of writing
    writeFile(file, killedFrame(shortValue));
    std::mt19937 random(20240601);

    // The rounds share one file and directory, so each writer starts from whatever the previous
    // kill left.
    for (int round = 0; round < 120; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = startChild([&] {
            ::close(ready[0]);
            SystemProfile profile;
            for (unsigned n = 0;; ++n) {
                if (!profile.write(file.string(), "S", "k", n % 2 ? longValue : shortValue))
                    return false;
                // Sent after the second write (n = 0 short, n = 1 long), so the kill comes only
                // once both values have been written.
                if (n == 1 && ::write(ready[1], "r", 1) != 1)
                    return false;
            }
        });
        ::close(ready[1]);
        char signal = 0;
        // The parent has closed its own write end, so a child that fails early makes this read
        // return 0 instead of blocking.
        ASSERT_EQ(::read(ready[0], &signal, 1), 1) << "the writer completed its first writes";
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(random() % 4000));
        ::kill(child, SIGKILL);
        const int status = waitFor(child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer never failed on its own";

        const std::string content = readFile(file);
        ASSERT_TRUE(content == killedFrame(shortValue) || content == killedFrame(longValue))
            << "torn file of " << content.size() << " bytes";
        const std::vector<std::string> others = otherEntries(dir.path(), "VARNEL.INI");
        ASSERT_LE(others.size(), 1u) << "leftovers of earlier kills are removed by the next write";
        for (const std::string& name : others)
            EXPECT_TRUE(name.starts_with(".VARNEL.INI.new-")) << name;
    }
}

TEST(ProfileRobustness, SimultaneousWritersOfTwoKeysLoseNeither)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\r\na=start\r\n; between\r\nb=start\r\n");
    constexpr int writes = 300;
    const auto writer = [&](const char* key) {
        return startChild([&file, key] {
            SystemProfile profile;
            for (int n = 1; n <= writes; ++n)
                if (!profile.write(file.string(), "S", key, std::to_string(n)))
                    return false;
            return true;
        });
    };
    // Both children run before either is waited for, so their writes can overlap.
    const pid_t first = writer("a");
    const pid_t second = writer("b");
    EXPECT_EQ(waitFor(first), 0);
    EXPECT_EQ(waitFor(second), 0);
    const std::string last = std::to_string(writes);
    // Whichever writer finishes first, its 300 must survive the other's remaining writes.
    EXPECT_EQ(readFile(file), "[S]\r\na=" + last + "\r\n; between\r\nb=" + last + "\r\n");
    EXPECT_TRUE(otherEntries(dir.path(), "VARNEL.INI").empty());
}

TEST(ProfileRobustness, HugeAndBinaryFilesNeitherCrashNorLoseBytes)
{
    std::mt19937 random(7);
    std::string noise(1 << 20, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    const std::string hugeLine = "[S]\r\nk=" + std::string(10 << 20, 'x') + "\r\nj=1";
    // The explicit length keeps the NULs: 3 + 1 + 2 bytes for the first line, 2 + 2 + 2 for the
    // second.
    const std::string withNul = std::string("[S]\0\r\nk=\0\0\r\n", 12);
    for (const std::string* content : std::initializer_list<const std::string*>{&noise, &hugeLine, &withNul}) {
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        writeFile(file, *content);
        SystemProfile profile;
        const std::string before = profile.read(file.string(), "S", "k", "d");
        EXPECT_LE(before.size(), profile::maxProfileValue);
        ASSERT_TRUE(profile.write(file.string(), "S", "new", "v"));
        EXPECT_EQ(profile.read(file.string(), "S", "new", "d"), "v");
        EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), before) << "the other key is untouched";
        // Adding a key must not shrink the file, as stopping at a NUL or cutting the 10 MiB line
        // would.
        EXPECT_GE(readFile(file).size(), content->size());
    }
}

} // namespace
} // namespace varnel::platform
