// The deletion's set-aside names and what a later run finds under them, on
// real files, links, FIFOs and folders, with other users' files as root.
#include "platform/file.hpp"
#include "platform/posix/deletion_seam.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace varnel::platform {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::writeFile;

constexpr uid_t nobody = 65534;

class SetAsideTest : public ::testing::Test {
protected:
    fs::path named() const { return dir / "app.log"; }
    fs::path aside(const std::string& suffix = "") const { return dir / ("app.log.varnel-deleting" + suffix); }

    // Measures and deletes the file under the name, as the check pass does.
    Status deleteNamed() const
    {
        Result<File> measured = File::openToMeasure(named().string());
        return measured ? measured->deleteMeasured() : measured.error();
    }

    test::TempDir dir;
};

struct Planted {
    const char* name;
    std::function<void(const fs::path& at, const fs::path& folder)> plant;
    const char* reason;
    bool needsRoot;
};

const Planted plantedRows[] = {
    {"symbolic link",
        [](const fs::path& at, const fs::path& folder) {
            writeFile(folder / "elsewhere.log", "another file");
            fs::create_symlink(folder / "elsewhere.log", at);
        },
        "a symbolic link", false},
    {"FIFO", [](const fs::path& at, const fs::path&) { ASSERT_EQ(mkfifo(at.c_str(), 0666), 0); }, "a FIFO", false},
    {"folder", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, "a folder", false},
    {"file with a second link",
        [](const fs::path& at, const fs::path& folder) {
            writeFile(folder / "kept.log", "kept elsewhere too");
            fs::create_hard_link(folder / "kept.log", at);
        },
        "a file with 2 links", false},
    {"another user's file in a sticky folder",
        [](const fs::path& at, const fs::path&) {
            writeFile(at, "nobody's own");
            ASSERT_EQ(chown(at.c_str(), nobody, nobody), 0);
        },
        "another user's file (UID 65534)", true},
};

TEST_F(SetAsideTest, WhatIsNotTheProgramsOwnIsLeftAloneAndTheFileStillDeleted)
{
    fs::permissions(dir.path(), fs::perms::all | fs::perms::sticky_bit);
    for (const Planted& row : plantedRows) {
        SCOPED_TRACE(row.name);
        if (row.needsRoot && geteuid() != 0)
            continue;
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove_all(entry.path());
        row.plant(aside(), dir.path());
        const auto planted = fs::symlink_status(aside()).type();
        for (const bool nameFree : {true, false}) {
            SCOPED_TRACE(nameFree ? "name free" : "a file under the name");
            if (!nameFree)
                writeFile(named(), "measured lines\n");
            const std::vector<SetAsideLeftover> found
                = settleSetAsideLeftovers(named().string(), LeftoverAction::putBackOrDelete);
            ASSERT_EQ(found.size(), 1u);
            EXPECT_EQ(found[0].outcome, SetAsideLeftover::Outcome::leftAlone);
            EXPECT_EQ(found[0].reason, row.reason);
            EXPECT_EQ(found[0].leftoverName, aside().string());
            EXPECT_EQ(fs::exists(named()), !nameFree);
            EXPECT_EQ(fs::symlink_status(aside()).type(), planted);
        }
        // Set aside under the next free name and deleted all the same.
        EXPECT_TRUE(deleteNamed().ok());
        EXPECT_FALSE(fs::exists(named()));
        EXPECT_EQ(fs::symlink_status(aside()).type(), planted);
        for (const char* other : {"-2", "-3", "-4"})
            EXPECT_FALSE(fs::exists(fs::symlink_status(aside(other)))) << other;
        // What the planted names lead to is untouched.
        if (fs::exists(dir / "kept.log")) {
            EXPECT_EQ(readFile(dir / "kept.log"), "kept elsewhere too");
        }
        if (fs::exists(dir / "elsewhere.log")) {
            EXPECT_EQ(readFile(dir / "elsewhere.log"), "another file");
        }
    }
}

TEST_F(SetAsideTest, LeftoverOfTheFilesOwnerIsSettled)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to leave another user's file";
    // A log of nobody's in nobody's folder, left set aside by a root run.
    fs::create_directory(dir / "logs");
    ASSERT_EQ(chown((dir / "logs").c_str(), nobody, nobody), 0);
    const fs::path log = dir / "logs" / "app.log";
    const fs::path leftover = dir / "logs" / "app.log.varnel-deleting";
    struct Row {
        const char* name;
        bool newerFile;
        SetAsideLeftover::Outcome outcome;
    };
    const Row rows[] = {
        {"name free: owned as the folder is", false, SetAsideLeftover::Outcome::putBack},
        {"a newer file of the same owner has the name", true, SetAsideLeftover::Outcome::deleted},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(leftover, "left lines\n");
        ASSERT_EQ(chown(leftover.c_str(), nobody, nobody), 0);
        if (row.newerFile) {
            writeFile(log, "new\n");
            ASSERT_EQ(chown(log.c_str(), nobody, nobody), 0);
        }
        const std::vector<SetAsideLeftover> found
            = settleSetAsideLeftovers(log.string(), LeftoverAction::putBackOrDelete);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].outcome, row.outcome);
        EXPECT_EQ(found[0].size, 11);
        EXPECT_FALSE(fs::exists(leftover));
        EXPECT_EQ(readFile(log), row.newerFile ? "new\n" : "left lines\n");
        fs::remove(log);
    }
}

TEST_F(SetAsideTest, LeftoversUnderEveryNameAreSettled)
{
    // A run that found the first name taken set aside under the next one.
    ASSERT_EQ(mkfifo(aside().c_str(), 0666), 0);
    writeFile(aside("-2"), "left lines\n");
    const std::vector<SetAsideLeftover> found
        = settleSetAsideLeftovers(named().string(), LeftoverAction::putBackOrDelete);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].outcome, SetAsideLeftover::Outcome::leftAlone);
    EXPECT_EQ(found[1].outcome, SetAsideLeftover::Outcome::putBack);
    EXPECT_EQ(found[1].leftoverName, aside("-2").string());
    EXPECT_EQ(readFile(named()), "left lines\n");
    EXPECT_TRUE(fs::is_fifo(aside()));
}

// A writer in a process of its own that opens `path` (blocked until the
// lease on it goes) and appends numbered whole lines, each with one write,
// `lines` of them or, with 0, until it is told to stop.
class LateWriter {
public:
    // `inherited`: our descriptor of the file, which the child must not keep
    // (its lease would stay with the copy).
    LateWriter(const std::string& path, int lines, int inherited)
    {
        if (pipe(m_stop) != 0)
            return;
        m_pid = fork();
        if (m_pid != 0)
            return;
        close(m_stop[1]);
        close(inherited);
        const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
        if (fd < 0)
            _exit(1);
        fcntl(m_stop[0], F_SETFL, O_NONBLOCK);
        char stop = 0;
        for (int n = 0; lines == 0 || n < lines; ++n) {
            char line[32] = "line ";
            int at = 5;
            char digits[12];
            int count = 0;
            for (int value = n; count == 0 || value > 0; value /= 10)
                digits[count++] = static_cast<char>('0' + value % 10);
            while (count > 0)
                line[at++] = digits[--count];
            line[at++] = '\n';
            if (write(fd, line, static_cast<std::size_t>(at)) != at)
                _exit(2);
            if (lines == 0 && read(m_stop[0], &stop, 1) == 1)
                break;
            usleep(2000);
        }
        _exit(0);
    }
    ~LateWriter() { (void)finish(); }

    // Tells it to stop and waits for it; whether it ended well.
    bool finish()
    {
        if (m_pid <= 0)
            return false;
        (void)!write(m_stop[1], "s", 1);
        int status = 0;
        waitpid(std::exchange(m_pid, -1), &status, 0);
        close(m_stop[0]);
        close(m_stop[1]);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    [[nodiscard]] pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    int m_stop[2] = {-1, -1};
};

// Whether `text` is "line 0\n" ... "line N\n", every line whole, none left out.
bool numberedLinesFromZero(const std::string& text)
{
    std::string expected;
    for (int n = 0; expected.size() < text.size(); ++n)
        expected += "line " + std::to_string(n) + "\n";
    return expected == text;
}

// Runs `act` while the deletion hook, at `moment`, starts `writer` on the
// file (its set-aside name, or the deleted file through our descriptor) and
// waits until its open shows as the lease's break.
template <typename Act>
Status withWriterAt(DeletionMoment moment, std::optional<LateWriter>& writer, int lines, Act act)
{
    setDeletionHook([&](DeletionMoment now, const std::string& aside, int descriptor) {
        if (now != moment)
            return;
        const std::string path = moment == DeletionMoment::setAside
            ? aside
            : "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(descriptor);
        writer.emplace(path, lines, descriptor);
        while (fcntl(descriptor, F_GETLEASE) == F_WRLCK)
            usleep(100);
    });
    const Status result = act();
    setDeletionHook({});
    return result;
}

class LateWriterTest : public SetAsideTest { };

TEST_F(LateWriterTest, OpenerWhileTheFileIsSetAsideUndoesTheDeletion)
{
    writeFile(named(), "measured\n");
    std::optional<LateWriter> writer;
    const Status deleted = withWriterAt(DeletionMoment::setAside, writer, 50, [&] { return deleteNamed(); });
    ASSERT_TRUE(writer.has_value());
    EXPECT_TRUE(writer->finish());
    ASSERT_FALSE(deleted.ok());
    EXPECT_TRUE(deleted.error().isHeldByOtherProcess());
    // Back under its name, with every line the writer wrote after it.
    const std::string kept = readFile(named());
    ASSERT_TRUE(kept.starts_with("measured\n"));
    EXPECT_TRUE(numberedLinesFromZero(kept.substr(9)));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 51);
    EXPECT_FALSE(fs::exists(fs::symlink_status(aside())));
}

TEST_F(LateWriterTest, WriterThatKeepsTheDeletedFileOpenIsNamedAndWhatItWroteByThenIsKept)
{
    writeFile(named(), "measured\n");
    std::optional<LateWriter> writer;
    testing::internal::CaptureStderr();
    // Returns while the writer still writes: the wait for it is bounded.
    const Status deleted = withWriterAt(DeletionMoment::unlinked, writer, 0, [&] { return deleteNamed(); });
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(writer.has_value());
    const pid_t pid = writer->pid();
    const std::string kept = readFile(named());
    EXPECT_TRUE(writer->finish());
    EXPECT_TRUE(deleted.ok());
    EXPECT_TRUE(numberedLinesFromZero(kept)) << kept;
    EXPECT_FALSE(kept.empty());
    const std::string path = named().string();
    EXPECT_EQ(said,
        "Varnel: PID " + std::to_string(pid) + " (file_test) opened " + path
            + " as it was deleted and still holds the deleted file; the " + std::to_string(kept.size())
            + " bytes it wrote to it by then were added to " + path
            + "; what it may write from now on goes into the deleted file until it opens " + path + " again\n");
}

TEST_F(LateWriterTest, WriterThatLetsGoOfTheDeletedFileLosesNoLine)
{
    writeFile(named(), "measured\n");
    std::optional<LateWriter> writer;
    testing::internal::CaptureStderr();
    const Status deleted = withWriterAt(DeletionMoment::unlinked, writer, 3, [&] { return deleteNamed(); });
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(writer.has_value());
    EXPECT_TRUE(writer->finish());
    EXPECT_TRUE(deleted.ok());
    EXPECT_EQ(readFile(named()), "line 0\nline 1\nline 2\n");
    EXPECT_EQ(said,
        "Varnel: a program opened " + named().string()
            + " as it was deleted; the 21 bytes it wrote to it by then "
              "were added to "
            + named().string() + "\n");
}

} // namespace
} // namespace varnel::platform
