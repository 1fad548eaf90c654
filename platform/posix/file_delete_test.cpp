// The deletion's set-aside names and what a later run finds under them, on
// real files, links, FIFOs and folders, with other users' files as root.
#include "platform/file.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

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
        if (fs::exists(dir / "kept.log"))
            EXPECT_EQ(readFile(dir / "kept.log"), "kept elsewhere too");
        if (fs::exists(dir / "elsewhere.log"))
            EXPECT_EQ(readFile(dir / "elsewhere.log"), "another file");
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

} // namespace
} // namespace varnel::platform
