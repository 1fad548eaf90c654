#include "platform/settings_file/profile.hpp"
#include "platform/settings_file/profile_files.hpp"
#include "profile/lines.hpp"
#include "profile/lookup.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>
#include <thread>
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
    if (pid == 0)
        ::_exit(body() ? 0 : 1);
    return pid;
}

// A child process running `body`, returned once body has called its
// `ready` (or ended without).
pid_t startChildOnceReady(const std::function<bool(const std::function<void()>& ready)>& body)
{
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t pid = startChild([&] {
        ::close(ready[0]);
        return body([&] { ::close(ready[1]); });
    });
    ::close(ready[1]);
    char ignored;
    while (::read(ready[0], &ignored, 1) > 0) { }
    ::close(ready[0]);
    return pid;
}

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
                if (n == 1 && ::write(ready[1], "r", 1) != 1)
                    return false;
            }
        });
        ::close(ready[1]);
        char signal = 0;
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
    const pid_t first = writer("a");
    const pid_t second = writer("b");
    EXPECT_EQ(waitFor(first), 0);
    EXPECT_EQ(waitFor(second), 0);
    const std::string last = std::to_string(writes);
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
    const std::string withNul = std::string("[S]\0\r\nk=\0\0\r\n", 12);
    for (const std::string* content : std::initializer_list<const std::string*>{&noise, &hugeLine, &withNul}) {
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        writeFile(file, *content);
        SystemProfile profile;
        const std::string before = profile.read(file.string(), "S", "k", "d");
        EXPECT_LE(before.size(), profile::maxValueLength);
        ASSERT_TRUE(profile.write(file.string(), "S", "new", "v"));
        EXPECT_EQ(profile.read(file.string(), "S", "new", "d"), "v");
        EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), before) << "the other key is untouched";
        EXPECT_GE(readFile(file).size(), content->size());
    }
}

enum class Save { atomically, inPlace };

// What a text editor writes: its whole text, renamed over the file or
// written into it.
bool editorSave(const fs::path& file, const std::string& text, Save how)
{
    const fs::path target = how == Save::atomically ? fs::path(file.string() + ".editor-tmp") : file;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written && (how == Save::inPlace || ::rename(target.c_str(), file.c_str()) == 0);
}

TEST(ProfileRobustness, EditorSavesDuringWritesAreKept)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    std::mt19937 random(11);
    for (const Save how : {Save::atomically, Save::inPlace}) {
        for (int trial = 1; trial <= 200; ++trial) {
            SCOPED_TRACE(
                (how == Save::atomically ? "atomic save, trial " : "in-place save, trial ") + std::to_string(trial));
            writeFile(file, "[Editor]\r\nE=before\r\n");
            const std::string saved = "[Editor]\r\nE=" + std::to_string(trial) + "\r\n";
            // The editor saves once, at a moment somewhere within the writes:
            // released with them, it first counts to a number of its own.
            int gate[2];
            ASSERT_EQ(::pipe(gate), 0);
            const unsigned spins = random() % 400000;
            const pid_t editor = startChild([&] {
                ::close(gate[1]);
                char ignored;
                while (::read(gate[0], &ignored, 1) > 0) { }
                std::atomic<unsigned> count = 0;
                while (count.fetch_add(1, std::memory_order_relaxed) < spins) { }
                return editorSave(file, saved, how);
            });
            ::close(gate[0]);
            ::close(gate[1]);
            SystemProfile profile;
            for (int n = 1; n <= 15; ++n)
                EXPECT_TRUE(profile.write(file.string(), "Files", "F" + std::to_string(n), "v"));
            ASSERT_EQ(waitFor(editor), 0);
            // The file is the editor's save, with any keys written after it.
            const std::string content = readFile(file);
            EXPECT_TRUE(content.starts_with(saved)) << content;
            EXPECT_EQ(profile::lookup(content, "Editor", "E"), std::to_string(trial)) << content;
            EXPECT_EQ(content.find("[Editor]", 1), std::string::npos) << content;
        }
    }
    std::vector<std::string> left = otherEntries(dir.path(), "VARNEL.INI");
    std::erase(left, "VARNEL.INI.editor-tmp");
    EXPECT_TRUE(left.empty());
}

TEST(ProfileRobustness, DirectoryLockedByAnotherProgramDelaysWritesOnlyOnce)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\r\n");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    // Anyone who may read the directory can lock it, and keep it locked.
    const pid_t locker = startChild([&] {
        const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            return false;
        (void)::write(ready[1], "y", 1);
        ::pause();
        return true;
    });
    char state = 'n';
    ASSERT_EQ(::read(ready[0], &state, 1), 1);
    const pid_t writer = startChild([&] {
        SystemProfile profile;
        for (int n = 1; n <= 5; ++n)
            if (!profile.write(file.string(), "S", "k" + std::to_string(n), "v"))
                return false;
        return true;
    });
    // Today's five writes need one wait; a writer that waits for good is
    // stopped after a minute.
    int status = -1;
    for (int tenths = 0; tenths < 600 && ::waitpid(writer, &status, WNOHANG) == 0; ++tenths)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (::waitpid(writer, &status, WNOHANG) == 0) {
        ::kill(writer, SIGKILL);
        waitFor(writer);
        ADD_FAILURE() << "the writer still waited for the lock after a minute";
    }
    ::kill(locker, SIGKILL);
    waitFor(locker);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(file), "[S]\r\nk1=v\r\nk2=v\r\nk3=v\r\nk4=v\r\nk5=v\r\n");
}

// Another writer holds the settings lock while its temporary file stands
// beside the settings file (or, for a file it creates, in its place): a
// read or a write that goes on without the lock, once its wait ran out,
// leaves that file alone, as only the lock's holder may settle leftovers.
TEST(ProfileRobustness, WithoutTheLockAnotherWritersTemporaryFileIsLeftAlone)
{
    for (const bool settingsFile : {true, false}) {
        SCOPED_TRACE(settingsFile ? "beside the settings file" : "the settings file still missing");
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        if (settingsFile)
            writeFile(file, "[S]\r\n");
        const std::string inProgress = "[S]\r\nother=1\r\n";
        const fs::path temporary = dir / temporaryFileName("VARNEL.INI", "k3x9q0zp", inProgress);
        writeFile(temporary, inProgress);
        const pid_t other = startChildOnceReady([&](const std::function<void()>& ready) {
            const std::unique_ptr<ProfileLock> lock
                = profile_file::lockSettings(file.string(), std::chrono::seconds(5));
            if (!lock->held())
                return false;
            ready();
            ::pause();
            return true;
        });
        SystemProfile profile;
        if (settingsFile) {
            EXPECT_TRUE(profile.write(file.string(), "S", "k", "v"));
            EXPECT_EQ(readFile(file), "[S]\r\nk=v\r\n");
        } else {
            EXPECT_EQ(profile.read(file.string(), "S", "other", "d"), "d");
            EXPECT_FALSE(fs::exists(file));
        }
        EXPECT_EQ(readFile(temporary), inProgress);
        ::kill(other, SIGKILL);
        EXPECT_TRUE(WIFSIGNALED(waitFor(other))) << "the lock was held";
    }
}

// A program that keeps the settings file open for writing (an editor in the
// middle of a save that never ends) delays reads by the bounded wait, once:
// then the file is not taken (what stands may be half a save), the reads say
// why, later reads do not wait again, and nothing is written over it.
TEST(ProfileRobustness, WriterKeepingTheFileOpenDelaysReadsOnlyOnce)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\r\nk=1\r\n");
    const pid_t writer = startChildOnceReady([&](const std::function<void()>& ready) {
        const int fd = ::open(file.c_str(), O_WRONLY);
        if (fd < 0)
            return false;
        ready();
        ::pause();
        return true;
    });
    SystemProfile profile;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "d");
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::seconds(4));
    EXPECT_LT(waited, std::chrono::seconds(20));
    EXPECT_EQ(profile.unreadable(file.string()), "another program has it open for writing (waited for 5 seconds)");
    writeFile(file, "[S]\r\nk=22\r\n"); // a new version, still held open by the writer
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "d");
    EXPECT_FALSE(profile.write(file.string(), "S", "k", "3"));
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::seconds(2)) << "the wait is not made twice";
    EXPECT_EQ(readFile(file), "[S]\r\nk=22\r\n");
    ::kill(writer, SIGKILL);
    waitFor(writer);
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "22") << "read once the writer is gone";
    EXPECT_EQ(profile.unreadable(file.string()), std::nullopt);
}

// While a writer has the file open, a read waits for it; one that closes
// it soon is waited for, and its finished save is what the read sees.
TEST(ProfileRobustness, ReadWaitsForAnInPlaceSaveToFinish)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\r\nk=1\r\n");
    const pid_t editor = startChildOnceReady([&](const std::function<void()>& ready) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
        if (fd < 0)
            return false;
        ready();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const std::string text = "[S]\r\nk=saved\r\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        return ::close(fd) == 0 && written;
    });
    SystemProfile profile;
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "saved") << "not the emptied file's default";
    EXPECT_EQ(waitFor(editor), 0);
}

} // namespace
} // namespace varnel::platform
