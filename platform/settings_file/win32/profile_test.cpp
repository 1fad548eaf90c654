// The settings file through the Windows implementation, on real files.
#include "platform/settings_file/profile.hpp"
#include "profile/encoding.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/win32/holding_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <windows.h>

namespace varnel::platform {

namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

void makeReadOnly(const fs::path& path)
{
    ASSERT_TRUE(SetFileAttributesA(path.string().c_str(), FILE_ATTRIBUTE_READONLY));
}

std::size_t entriesIn(const fs::path& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

struct WriteRow {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    bool readOnly;
    std::string value;
    bool written;
    std::optional<std::string> after;
};

TEST(WindowsProfile, ReadOnlyAttributeDecidesAndStays)
{
    const WriteRow rows[] = {
        {"read-only file never written", "[Files]\r\nF1=x\r\n", true, "y", false, "[Files]\r\nF1=x\r\n"},
    };
    for (const WriteRow& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        if (row.before)
            writeFile(file, *row.before);
        if (row.readOnly)
            makeReadOnly(file);
        SystemProfile profile;
        EXPECT_EQ(profile.write(file.string(), "Files", "F1", row.value), row.written);
        ASSERT_EQ(fs::exists(file), row.after.has_value());
        EXPECT_EQ(readFile(file), *row.after);
        if (row.readOnly) {
            EXPECT_TRUE(GetFileAttributesA(file.string().c_str()) & FILE_ATTRIBUTE_READONLY);
            SetFileAttributesA(file.string().c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file left";
    }
}

TEST(WindowsProfile, ReadsRelativeNamesAndDefaults)
{
    TempDir dir;
    const test::CurrentDir here(dir.path());
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=3\r\n[Files]\r\nF1=\r\n");
    SystemProfile profile;
    const ProfileReadRun run(profile);
    EXPECT_EQ(profile.read(".\\VARNEL.INI", "number", "NUMBER", "1"), "3");
    EXPECT_EQ(profile.read(".\\VARNEL.INI", "Files", "F1", "x"), "");
    EXPECT_EQ(profile.read(".\\VARNEL.INI", "Files", "F2", "x"), "x");
    EXPECT_EQ(profile.read(".\\missing.ini", "Files", "F1", "d"), "d");
}

// Writes `bytes` over the file in place and gives it back the last-write
// time it had, to the system's own tick, as a save within the clock's
// granularity does.
void saveInPlaceKeepingTheTime(const fs::path& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.string().c_str(), GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    FILETIME created{}, accessed{}, written{};
    DWORD wrote = 0;
    const bool saved = GetFileTime(file, &created, &accessed, &written)
        && WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr) && wrote == bytes.size()
        && SetEndOfFile(file) && SetFileTime(file, &created, &accessed, &written);
    CloseHandle(file);
    ASSERT_TRUE(saved);
}

// A save in place that keeps the size, the file and its last-write time
// differs from the version read only in its bytes: the write-back and the
// replace both tell it by them.
TEST(WindowsProfile, SaveInPlaceOfTheSameSizeAndTimeIsKept)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[Files]\r\nF1=x\r\n");
    SystemProfile profile;
    Profile::ReadMark mark;
    {
        const ProfileReadRun run(profile);
        EXPECT_EQ(profile.read(file.string(), "Files", "F1", "d"), "x");
        mark = profile.readMark(file.string());
    }
    saveInPlaceKeepingTheTime(file, "[Files]\r\nF1=y\r\n");
    EXPECT_FALSE(profile.writeBack(mark, file.string(), "Files", "F2", "b"));
    EXPECT_EQ(readFile(file), "[Files]\r\nF1=y\r\n");
    EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file left";
}

TEST(WindowsProfile, AnEditorHoldingTheFileOpenLosesNothing)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\r\na=1\r\n");
    SystemProfile profile;
    {
        test::win32::HoldingProcess editor(file, "r", "rwd");
        ASSERT_TRUE(editor.holding());
        EXPECT_EQ(profile.read(file.string(), "S", "a", "d"), "1");
        const bool written = profile.write(file.string(), "S", "a", "2");
        EXPECT_EQ(readFile(file), written ? "[S]\r\na=2\r\n" : "[S]\r\na=1\r\n");
        EXPECT_EQ(entriesIn(dir.path()), 1u) << "no temporary file left";
    }
    EXPECT_TRUE(profile.write(file.string(), "S", "a", "3"));
    EXPECT_EQ(readFile(file), "[S]\r\na=3\r\n");
}

TEST(WindowsProfile, DeviceNameIsNoFile)
{
    SystemProfile profile;
    EXPECT_EQ(profile.read("NUL", "S", "k", "d"), "d");
    EXPECT_FALSE(profile.write("NUL", "S", "k", "v"));
}

TEST(WindowsProfile, UnicodeFileIsReadAndWrittenBackAsUnicode)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    const auto wide
        = [](const std::string& text) { return *profile::utf16Of(text, profile::Encoding::utf16LittleEndian); };
    writeFile(file, wide("[Files]\r\nF1=a.log\r\n[Log]\r\nS=5\r\n"));
    SystemProfile profile;
    EXPECT_EQ(profile.read(file.string(), "Files", "F1", ""), "a.log");
    EXPECT_TRUE(profile.write(file.string(), "Log", "S", "7"));
    EXPECT_EQ(readFile(file), wide("[Files]\r\nF1=a.log\r\n[Log]\r\nS=7\r\n"));
}

TEST(WindowsProfile, UnicodeValuesComeAndGoInTheAnsiCodePage)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    const auto wide
        = [](const std::string& text) { return *profile::utf16Of(text, profile::Encoding::utf16LittleEndian); };
    char ansi[8] = {};
    BOOL lossy = FALSE;
    ASSERT_GT(WideCharToMultiByte(CP_ACP, 0, L"\u00e9", 1, ansi, sizeof ansi, nullptr, &lossy), 0);
    ASSERT_FALSE(lossy) << "the code page has no e acute";
    writeFile(file, wide("[Files]\r\nF1=caf\u00e9.log\r\n"));
    SystemProfile profile;
    EXPECT_EQ(profile.read(file.string(), "Files", "F1", ""), "caf" + std::string(ansi) + ".log");
    EXPECT_TRUE(profile.write(file.string(), "Files", "F2", "d" + std::string(ansi) + "j" + std::string(ansi)));
    EXPECT_EQ(readFile(file), wide("[Files]\r\nF1=caf\u00e9.log\r\nF2=d\u00e9j\u00e9\r\n"));
    const std::string before = readFile(file);
    EXPECT_TRUE(profile.write(file.string(), "Files", "F1", "caf" + std::string(ansi) + ".log"));
    EXPECT_EQ(readFile(file), before) << "the same value leaves the file alone";
}

std::string killedFrame(const std::string& value)
{
    return ";keep me\r\n[Other]\r\nx=1\r\n[S]\r\nbefore=1\r\nk=" + value + "\r\nafter=2\r\n\r\n[T]\r\ny=2\r\n";
}

const std::string shortValue = "a";
const std::string longValue(200000, 'b'); // long enough to be caught in the middle of writing

// Not a test of its own: the writer that KilledWriterLeavesTheOldOrTheNewFile
// starts in a process of this program and kills. It writes the key for good,
// in turns short and long, and says when it has begun.
TEST(WindowsProfileWriter, DISABLED_WritesUntilKilled)
{
    const char* file = std::getenv("VARNEL_KILLED_WRITER_FILE");
    ASSERT_NE(file, nullptr);
    SystemProfile profile;
    for (unsigned n = 0;; ++n) {
        ASSERT_TRUE(profile.write(file, "S", "k", n % 2 ? longValue : shortValue));
        if (n == 1)
            writeFile(std::string(file) + ".ready", "");
    }
}

// A writer of this program in its own process, ended from outside.
class KilledWriter {
public:
    explicit KilledWriter(const fs::path& file)
    {
        char self[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, self, MAX_PATH);
        SetEnvironmentVariableA("VARNEL_KILLED_WRITER_FILE", file.string().c_str());
        std::string line = "\"" + std::string(self)
            + "\" --gtest_also_run_disabled_tests --gtest_filter=WindowsProfileWriter.DISABLED_WritesUntilKilled";
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        m_started = CreateProcessA(
            nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &startup, &m_process);
    }
    ~KilledWriter()
    {
        if (!m_started)
            return;
        kill();
        CloseHandle(m_process.hThread);
        CloseHandle(m_process.hProcess);
    }
    KilledWriter(const KilledWriter&) = delete;
    KilledWriter& operator=(const KilledWriter&) = delete;

    [[nodiscard]] bool started() const { return m_started; }
    // Whether it is still writing, as it does until it is killed.
    [[nodiscard]] bool running() const { return WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT; }
    void kill()
    {
        TerminateProcess(m_process.hProcess, 9);
        WaitForSingleObject(m_process.hProcess, INFINITE);
    }

private:
    PROCESS_INFORMATION m_process{};
    bool m_started = false;
};

// Killed at any moment of its writes, the writer leaves the old file or the
// new one under the name, never none; what a kill leaves beside it is
// cleared by the next write.
TEST(ProfileRobustness, KilledWriterLeavesTheOldOrTheNewFile)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    const fs::path ready = dir / "VARNEL.INI.ready";
    writeFile(file, killedFrame(shortValue));
    std::mt19937 random(20240601);
    int missing = 0;
    constexpr int rounds = 60; // a fault in one kill of twenty shows in 95 of 100 test runs
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        fs::remove(ready);
        KilledWriter writer(file);
        ASSERT_TRUE(writer.started());
        for (int waited = 0; !fs::exists(ready) && writer.running() && waited < 30000; ++waited)
            Sleep(1);
        ASSERT_TRUE(fs::exists(ready)) << "the writer completed its first writes";
        Sleep(static_cast<DWORD>(random() % 40));
        ASSERT_TRUE(writer.running()) << "the writer never failed on its own";
        writer.kill();

        if (!fs::exists(file)) {
            ++missing;
            ADD_FAILURE() << "no settings file left";
        }
        SystemProfile profile;
        EXPECT_EQ(profile.read(file.string(), "T", "y", "d"), "2") << "a missing file is brought back";
        if (!fs::exists(file)) {
            writeFile(file, killedFrame(shortValue)); // counted; the next rounds go on
            continue;
        }
        const std::string content = readFile(file);
        ASSERT_TRUE(content == killedFrame(shortValue) || content == killedFrame(longValue))
            << "torn file of " << content.size() << " bytes";
        ASSERT_LE(entriesIn(dir.path()), 3u) << "leftovers of earlier kills are removed by the next write";
    }
    EXPECT_EQ(missing, 0) << "of " << rounds << " kills";
}

} // namespace
} // namespace varnel::platform
