// What the settings file does the same on every system, on real files. Each
// system's own behaviours (links and permission bits, the read-only
// attribute and the ANSI code page) are tested beside its implementation.
#include "platform/settings_file/profile.hpp"
#include "platform/settings_file/profile_files.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace varnel::platform {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;
namespace fs = std::filesystem;

// Gives bare file names without the directory, in the unspecified order of directory_iterator. The
// tests compare the result with a one-name list, so no sort is needed; a check that expects
// several names would have to sort first.
std::vector<std::string> entriesIn(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

// The name a killed writer leaves its temporary file under.
std::string leftoverName(const std::string& bytes) { return temporaryFileName("VARNEL.INI", "k3x9q0zp", bytes); }

// One operation on a fresh directory: the file before, one read or write, and the exact bytes
// after. `text` serves both kinds of row, and readResult is compared for reads only, so write rows
// leave it empty.
struct FileRow {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    bool write; // otherwise a read
    std::string section;
    std::string key;
    std::string text; // value to write, or default to read with
    std::string readResult; // for reads
    std::optional<std::string> after; // nullopt: still no file
};

TEST(SystemProfile, ReadsAndWritesOneKeyKeepingEveryOtherByte)
{
    // The expected bytes carry the rules. Writing 22 to s/k over " K = 1" gives " K = 22": the
    // stored key's case, indent and spacing stay and only the value changes. A new key goes after
    // the section's last key, ahead of the blank line that parts it from [T], with the file's own
    // line ending. A value is cut at its first line break, so it cannot bring in a line of its
    // own.
    const std::vector<FileRow> rows = {
        {"missing file reads the default", std::nullopt, false, "S", "k", "dflt", "dflt", std::nullopt},
        {"missing key reads the default", "[S]\r\na=1\r\n", false, "S", "k", "1", "1", "[S]\r\na=1\r\n"},
        {"present empty value reads empty", "[S]\r\nk=\r\n", false, "S", "k", "x", "", "[S]\r\nk=\r\n"},
        {"names match ignoring case", "[files]\nF1=a b\n", false, "FILES", "f1", "", "a b", "[files]\nF1=a b\n"},
        {"write creates a new file", std::nullopt, true, "Files", "F1", "C:\\a.log", "", "[Files]\r\nF1=C:\\a.log\r\n"},
        {"write adds a section", "[A]\r\nx=1\r\n", true, "S", "k", "v", "", "[A]\r\nx=1\r\n[S]\r\nk=v\r\n"},
        {"write adds a key, LF kept", "[S]\na=1\n\n[T]\n", true, "S", "k", "v", "", "[S]\na=1\nk=v\n\n[T]\n"},
        {"write replaces a value in place", ";c\r\n[S]\r\n K = 1\r\nz=2\r\n", true, "s", "k", "22", "",
            ";c\r\n[S]\r\n K = 22\r\nz=2\r\n"},
        {"a value holding CR LF is cut", "[S]\r\nk=1\r\n", true, "S", "k", "2\r\nevil=1", "", "[S]\r\nk=2\r\n"},
        {"byte-order mark kept", "\xEF\xBB\xBF[S]\r\nk=1\r\n", true, "S", "k", "2", "", "\xEF\xBB\xBF[S]\r\nk=2\r\n"},
        {"keys before any section stay apart", "k=1\r\n", true, "S", "k", "2", "", "k=1\r\n[S]\r\nk=2\r\n"},
        {"same value leaves the file alone", "[S]\r\nk = v \r\n", true, "S", "k", "v", "", "[S]\r\nk = v \r\n"},
    };
    for (const FileRow& row : rows) {
        SCOPED_TRACE(row.name);
        // A new directory and, below, a new SystemProfile for each row, so neither a file nor a
        // parse held from one row can answer for the next.
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        fs::file_time_type before{};
        if (row.before) {
            writeFile(file, *row.before);
            before = fs::last_write_time(file) - std::chrono::hours(24); // far from the clock: "unchanged" is exact
            fs::last_write_time(file, before);
        }
        SystemProfile profile;
        // The write must report true even in the row where the stored value is already the one
        // asked for: leaving the file alone counts as success.
        if (row.write)
            EXPECT_TRUE(profile.write(file.string(), row.section, row.key, row.text));
        else
            EXPECT_EQ(profile.read(file.string(), row.section, row.key, row.text), row.readResult);
        // ASSERT rather than EXPECT, because the steps below read the file; a mismatch here ends
        // the whole test, with the later rows not run.
        ASSERT_EQ(fs::exists(file), row.after.has_value());
        if (!row.after)
            continue;
        EXPECT_EQ(readFile(file), *row.after);
        // Both sides hold a value here, since a row without an `after` has left the loop body, so
        // the time compared was set above. Equal bytes alone would not show that the file was left
        // alone: a rewrite with the same content would give it a current time.
        if (row.before == row.after) {
            EXPECT_EQ(fs::last_write_time(file), before) << "not touched";
        }
        // Comparing the full listing, not just looking for one name, also catches a temporary file
        // or any other helper file left beside the settings file.
        EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"VARNEL.INI"}) << "no leftovers";
    }
}

TEST(SystemProfile, NoFileInTheWayFails)
{
    TempDir dir;
    // A directory under the settings file's name: it exists but cannot be read as a file, so the
    // read falls back to its default and the write reports false.
    fs::create_directory(dir / "VARNEL.INI");
    SystemProfile profile;
    EXPECT_EQ(profile.read((dir / "VARNEL.INI").string(), "S", "k", "d"), "d");
    EXPECT_FALSE(profile.write((dir / "VARNEL.INI").string(), "S", "k", "v"));
    EXPECT_FALSE(profile.write((dir / "missing" / "VARNEL.INI").string(), "S", "k", "v"));
    // Written out, the line would be a=b=v, which cannot be told from key a with the value b=v.
    // The write is refused as a whole, so the file is not created either, as the next check shows.
    EXPECT_FALSE(profile.write((dir / "a.ini").string(), "S", "a=b", "v")) << "a name that would not read back";
    EXPECT_FALSE(fs::exists(dir / "a.ini"));
}

TEST(SystemProfile, WriteStartsFromTheFileOnDisk)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\r\na=1\r\n");
    SystemProfile profile;
    // This read matters although its value is plain: it leaves the object with a parse of the old
    // text, which the write below must not start from.
    EXPECT_EQ(profile.read(file.string(), "S", "a", "d"), "1");
    writeFile(file, "[S]\r\na=1\r\nedited=yes\r\n"); // a text editor meanwhile
    ASSERT_TRUE(profile.write(file.string(), "S", "b", "2"));
    // Built from the earlier read, the result would lack edited=yes. The new key lands after the
    // line that the editor added.
    EXPECT_EQ(readFile(file), "[S]\r\na=1\r\nedited=yes\r\nb=2\r\n");
    EXPECT_EQ(profile.read(file.string(), "S", "b", "d"), "2");
}

TEST(SystemProfile, RunOfReadsLooksAtTheFileOnceAndAgainAfterAWrite)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[S]\nk=1\n");
    SystemProfile profile;
    {
        // The inner block sets how long the run lasts: its end calls endReadRun, and the read
        // after the block has to look at the disk again.
        const ProfileReadRun run(profile);
        EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "1");
        // The new text is one byte longer (9 instead of 8), so a look at the file would notice the
        // change even within the same clock tick. Getting the old value next therefore shows that
        // no look was made.
        writeFile(file, "[S]\nk=22\n");
        EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "1") << "answered from the run's first look";
        ASSERT_TRUE(profile.write(file.string(), "S", "w", "x"));
        EXPECT_EQ(readFile(file), "[S]\nk=22\nw=x\n") << "a write starts from the file on disk";
        EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "22") << "the first read after the write looked again";
    }
    // Outside the run every read checks the file's version. This text has 10 bytes against the 13
    // that the write left, so the change shows whatever the clock's granularity.
    writeFile(file, "[S]\nk=333\n");
    EXPECT_EQ(profile.read(file.string(), "S", "k", "d"), "333");
}

TEST(SystemProfile, ValueDifferingOnlyPastWhatAReadGivesBackIsWritten)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    // A read gives back at most 1023 bytes of a value. The stored value has 1024, ending in b, and
    // the one written differs in that last byte only. A write that compared with what a read
    // returns would take the two as equal and skip the save.
    const std::string common(1023, 'a');
    writeFile(file, "[S]\r\nk=" + common + "b\r\n");
    SystemProfile profile;
    EXPECT_EQ(profile.read(file.string(), "S", "k", ""), common);
    EXPECT_TRUE(profile.write(file.string(), "S", "k", common + "c"));
    EXPECT_EQ(readFile(file), "[S]\r\nk=" + common + "c\r\n");
}

// A write-back of a value as it was read goes only into the version of the
// file it was read from, and into what this program's own writes made of it.
TEST(SystemProfile, WriteBackGoesOnlyIntoTheVersionItsValueWasReadFrom)
{
    // A row reads F1 and takes a mark, lets another program save or not, then writes "a" back with
    // that mark. `after` is either the text with the write in it or the other program's save
    // untouched.
    struct Row {
        const char* name;
        std::string before;
        std::string savedMeanwhile; // empty: nobody saves
        bool sameTime; // the save keeps the modification time, as within the clock's granularity
        std::string after;
    };
    // The last three rows take away one clue after another: first size and time both differ, then
    // only the time, then neither. In the last, F1=x became F1=y at the same time stamp, so only a
    // checksum of the bytes can tell that the mark is out of date.
    const std::vector<Row> rows = {
        {"unchanged file, key missing: written", "[Files]\r\nF2=b\r\n", "", false, "[Files]\r\nF2=b\r\nF1=a\r\n"},
        {"unchanged file, value the same: left alone", "[Files]\r\nF1 = a \r\n", "", false, "[Files]\r\nF1 = a \r\n"},
        {"saved meanwhile: dropped", "[Files]\r\nF2=b\r\n", "[Files]\r\nF1=\r\nF2=b\r\n", false,
            "[Files]\r\nF1=\r\nF2=b\r\n"},
        {"saved meanwhile, same size: dropped", "[Files]\r\nF1=x\r\n", "[Files]\r\nF1=y\r\n", false,
            "[Files]\r\nF1=y\r\n"},
        {"saved meanwhile, same size and time: dropped", "[Files]\r\nF1=x\r\n", "[Files]\r\nF1=y\r\n", true,
            "[Files]\r\nF1=y\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        writeFile(file, row.before);
        // Taken before the save below, so that a sameTime row can put exactly this time back on
        // the changed file.
        const fs::file_time_type readTime = fs::last_write_time(file);
        SystemProfile profile;
        Profile::ReadMark mark;
        {
            const ProfileReadRun run(profile);
            (void)profile.read(file.string(), "Files", "F1", "");
            // The mark has to follow the read, as it names the version that read was answered
            // from. Taken before any read it would name no version of this file.
            mark = profile.readMark(file.string());
        }
        if (!row.savedMeanwhile.empty()) {
            writeFile(file, row.savedMeanwhile);
            // The time is set by hand in both cases. Two seconds are enough to show as a different
            // time even on file systems with coarse time stamps; without them a quick save could
            // keep the old time by chance.
            fs::last_write_time(file, row.sameTime ? readTime : readTime + std::chrono::seconds(2));
        }
        (void)profile.writeBack(mark, file.string(), "Files", "F1", "a");
        // The bytes are the judge for every row, so the returned bool is ignored above; it differs
        // between the rows that write and those that drop.
        EXPECT_EQ(readFile(file), row.after);
    }
}

// A save in place that keeps the size and the time differs from the version
// read in its bytes alone, wherever in a word they stand.
// A mark belongs to the version read with it: once the file has been read
// again (an editor saved meanwhile), a write-back with the old mark goes
// nowhere, though the file on disk is now the version seen last.
TEST(SystemProfile, WriteBackWithAMarkOfAnEarlierReadGoesNowhere)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    writeFile(file, "[Files]\r\nF2=b\r\n");
    SystemProfile profile;
    Profile::ReadMark mark;
    {
        const ProfileReadRun run(profile);
        EXPECT_EQ(profile.read(file.string(), "Files", "F1", "d"), "d");
        mark = profile.readMark(file.string());
    }
    writeFile(file, "[Files]\r\nF1=edited.log\r\n");
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    {
        // This second run makes the edited file the version last seen. A write-back that only
        // compared the disk with the last look would now go through, so the mark's own generation
        // has to be what stops it.
        const ProfileReadRun run(profile);
        EXPECT_EQ(profile.read(file.string(), "Files", "F1", "d"), "edited.log");
    }
    // F1 was missing when the mark was taken, so its write-back carries empty text. Let through,
    // it would wipe the edited.log that was saved since.
    EXPECT_FALSE(profile.writeBack(mark, file.string(), "Files", "F1", ""));
    EXPECT_EQ(readFile(file), "[Files]\r\nF1=edited.log\r\n");
}

// The replace's own steps: the new file goes in only while the file there
// is still the version its bytes were computed from, and a temporary file or
// a free name never takes the place of a file that is there.
TEST(SystemProfile, ReplaceGoesOnlyOverTheVersionItWasComputedFrom)
{
    const std::string read = "[Files]\r\nF1=a.log\r\n";
    struct Row {
        const char* name;
        std::string savedMeanwhile; // empty: nobody saves
        bool sameTime; // the save keeps the modification time
        bool replaced;
    };
    // The last row's save changes a.log to b.log, which keeps the size, and the time is put back
    // as well, so the replace has to compare bytes to find it.
    const std::vector<Row> rows = {
        {"nobody saved: replaced", "", false, true},
        {"saved meanwhile: left to the save", "[Files]\r\nF1=edited.log\r\n", false, false},
        {"saved in place, same size and time: left to the save", "[Files]\r\nF1=b.log\r\n", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const fs::path file = dir / "VARNEL.INI";
        writeFile(file, read);
        // The time is moved back before the file is read, so the version recorded in `existing`
        // carries it. The save below then either restores exactly this time or differs from it by
        // two seconds.
        const fs::file_time_type readTime = fs::last_write_time(file) - std::chrono::hours(1);
        fs::last_write_time(file, readTime);
        const ProfileFileRead existing = profile_file::readWholeFile(file.string(), Writers::ignored);
        ASSERT_EQ(existing.outcome, ProfileReadOutcome::read);
        if (!row.savedMeanwhile.empty()) {
            writeFile(file, row.savedMeanwhile); // in place, as an editor that truncates and writes
            fs::last_write_time(file, row.sameTime ? readTime : readTime + std::chrono::seconds(2));
        }
        // The name is made from the same bytes that are written under it, since a temporary file's
        // name records their checksum, by which a later start tells a complete file from a torn
        // one.
        const std::string temporary = (dir / leftoverName("[Files]\r\nF1=new.log\r\n")).string();
        const TemporaryWrite made
            = profile_file::writeTemporary(temporary, "[Files]\r\nF1=new.log\r\n", &existing.content);
        ASSERT_EQ(made.outcome, TemporaryOutcome::written);
        const ReplaceOutcome outcome = profile_file::replace(temporary, file.string(), &existing.content);
        EXPECT_EQ(outcome, row.replaced ? ReplaceOutcome::replaced : ReplaceOutcome::moved);
        EXPECT_EQ(readFile(file), row.replaced ? "[Files]\r\nF1=new.log\r\n" : row.savedMeanwhile);
        // Holds for both outcomes: on success the temporary file became the settings file through
        // the rename, and on `moved` it must have been removed.
        EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"VARNEL.INI"}) << "the temporary file is gone";
    }
}

TEST(SystemProfile, TemporaryFileAndFreeNameNeverTakeAFileThatIsThere)
{
    TempDir dir;
    const fs::path taken = dir / leftoverName("old");
    const fs::path other = dir / "other.ini";
    writeFile(taken, "somebody's");
    writeFile(other, "other");
    EXPECT_EQ(profile_file::writeTemporary(taken.string(), "new", nullptr).outcome, TemporaryOutcome::nameTaken);
    EXPECT_EQ(readFile(taken), "somebody's");
    // A plain POSIX rename would silently replace the target. Here the call must fail and leave
    // both files as they were.
    EXPECT_FALSE(profile_file::renameToFreeName(other.string(), taken.string()));
    EXPECT_EQ(readFile(taken), "somebody's");
    EXPECT_EQ(readFile(other), "other");
    // The same source now goes to a name nobody uses, which shows that the refusal above came from
    // the taken name and not from the source file.
    EXPECT_TRUE(profile_file::renameToFreeName(other.string(), (dir / "free.ini").string()));
    EXPECT_EQ(readFile(dir / "free.ini"), "other");
    EXPECT_FALSE(fs::exists(other));
}

TEST(SystemProfile, VersionChecksumTellsSavesOfTheSameSizeApart)
{
    const std::string base = "[Files]\r\nF1=abcdefgh.log\r\nS1=1048576\r\n";
    // The base text, the same with one zero byte added, and no text at all. The zero byte catches
    // a checksum that pads its last word with zeros and does not take the length into account.
    std::vector<std::string> versions = {base, base + std::string(1, '\0'), ""};
    // The offsets are the first and last byte of the first two eight-byte groups, plus the last
    // byte of the text, which falls in an incomplete group (38 bytes are four groups and 6 over).
    for (const std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{15}, base.size() - 1}) {
        std::string changed = base;
        changed[at] = static_cast<char>(changed[at] ^ 0x80);
        versions.push_back(changed);
        // Applied on top of the first change, 0x81 takes the top bit back and flips the lowest
        // one. For '[' that is 0x5B, then 0xDB, then 0x5A, so each offset gives two texts that
        // differ from the base in a single bit.
        changed[at] = static_cast<char>(changed[at] ^ 0x81);
        versions.push_back(changed);
    }
    // Compares each pair once: 13 texts make 78 pairs, so changes at different offsets must also
    // differ from one another, not just from the base.
    for (std::size_t i = 0; i < versions.size(); ++i)
        for (std::size_t j = i + 1; j < versions.size(); ++j)
            EXPECT_NE(versionChecksum(versions[i]), versionChecksum(versions[j])) << i << " and " << j;
}

TEST(SystemProfile, WriteBacksFollowTheirOwnWritesAndAMissingFileIsCreated)
{
    TempDir dir;
    const fs::path file = dir / "VARNEL.INI";
    SystemProfile profile;
    Profile::ReadMark mark;
    {
        const ProfileReadRun run(profile);
        EXPECT_EQ(profile.read(file.string(), "Files", "F1", "d"), "d");
        // The absence of a file counts as a version too, so this mark is valid and lets the
        // write-back create the file.
        mark = profile.readMark(file.string());
    }
    EXPECT_TRUE(profile.writeBack(mark, file.string(), "Files", "F1", ""));
    // The old mark still holds, because this object made the present version itself from the one
    // the mark names. A run of write-backs can therefore share one mark.
    EXPECT_TRUE(profile.writeBack(mark, file.string(), "Files", "F2", "b"));
    EXPECT_EQ(readFile(file), "[Files]\r\nF1=\r\nF2=b\r\n");
    writeFile(file, "[Files]\r\nF1=edited\r\n");
    // The editor's save is not one of this object's own writes, so it ends what the mark covers
    // and the next write-back is dropped with false.
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    EXPECT_FALSE(profile.writeBack(mark, file.string(), "Files", "F3", "c"));
    EXPECT_EQ(readFile(file), "[Files]\r\nF1=edited\r\n");
}

// A killed writer can leave its temporary file, and a settings file that
// is then missing must not lose what the leftover holds.
TEST(SystemProfile, LeftoverOfAKilledWriteIsPutBackOnlyWhenTheFileIsMissing)
{
    const std::string complete = "[Files]\r\nF1=kept.log\r\n";
    struct Row {
        const char* name;
        bool settingsFile;
        std::string leftover;
        bool torn;
        std::string readsAs; // F1
        bool leftoverStays;
    };
    // A leftover is put back only when it is complete and no settings file is there. A torn one is
    // neither used nor deleted, so what it holds stays on disk. Beside a present settings file
    // even a complete one is stale, and a write clears it away.
    const std::vector<Row> rows = {
        {"only a complete leftover: put back", false, complete, false, "kept.log", false},
        {"only a torn leftover: kept, defaults read", false, complete, true, "d", true},
        {"settings file present: leftover removed at the next write", true, complete, false, "own.log", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        // The file is named by the relative path .\VARNEL.INI below, so the current directory has
        // to be the temporary one. Declared after `dir`, this object is destroyed before it.
        const test::CurrentDir here(dir.path());
        const std::string name = leftoverName(row.leftover);
        // Twelve bytes end right after "F1=", so the torn text still parses, with an empty F1.
        // Only the checksum in the name, made from the full text, shows that it is incomplete; if
        // it were put back, the read would give empty text instead of "d".
        writeFile(dir / name, row.torn ? row.leftover.substr(0, 12) : row.leftover);
        if (row.settingsFile)
            writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=own.log\r\n");
        SystemProfile profile;
        EXPECT_EQ(profile.read(".\\VARNEL.INI", "Files", "F1", "d"), row.readsAs);
        if (row.settingsFile) {
            EXPECT_TRUE(profile.write(".\\VARNEL.INI", "Files", "F2", "x"));
        }
        EXPECT_EQ(fs::exists(dir / name), row.leftoverStays);
        if (!row.leftoverStays) {
            EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"VARNEL.INI"});
        }
    }
}

// Of several complete leftovers, the one written last is put back; the
// others go.
TEST(SystemProfile, NewestCompleteLeftoverIsPutBack)
{
    const std::string older = "[Files]\r\nF1=older.log\r\n";
    const std::string newer = "[Files]\r\nF1=newer.log\r\n";
    // Both orders of the names are tried, so a choice by name or by listing order would fail in
    // one of the two passes.
    for (const bool newerFirst : {false, true}) {
        SCOPED_TRACE(newerFirst ? "newer named first" : "older named first");
        TempDir dir;
        const test::CurrentDir here(dir.path());
        const fs::path olderFile = dir / temporaryFileName("VARNEL.INI", newerFirst ? "zzzzzzzz" : "aaaaaaaa", older);
        const fs::path newerFile = dir / temporaryFileName("VARNEL.INI", newerFirst ? "aaaaaaaa" : "zzzzzzzz", newer);
        writeFile(olderFile, older);
        writeFile(newerFile, newer);
        // The two files are written moments apart and could share a time stamp, so their times are
        // set an hour from each other, with `newer` the later one in both passes.
        const fs::file_time_type now = fs::last_write_time(newerFile);
        fs::last_write_time(olderFile, now - std::chrono::hours(2));
        fs::last_write_time(newerFile, now - std::chrono::hours(1));
        SystemProfile profile;
        EXPECT_EQ(profile.read(".\\VARNEL.INI", "Files", "F1", "d"), "newer.log");
        EXPECT_TRUE(profile.write(".\\VARNEL.INI", "Files", "F2", "x"));
        // The write after the recovery adds to the text put back, which shows that it became the
        // real settings file and not just the source of one read.
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), newer + "F2=x\r\n");
        EXPECT_EQ(entriesIn(dir.path()), std::vector<std::string>{"VARNEL.INI"});
    }
}

// Only names of the temporary files' own forms are taken for leftovers: a
// file that merely starts like one is somebody's and stays.
TEST(SystemProfile, OnlyTheTemporaryFilesOwnNamesAreRemovedAsLeftovers)
{
    const std::string current = leftoverName("[Files]\r\nF1=old.log\r\n");
    // What every temporary file of VARNEL.INI starts with, and an older
    // program's form, which records no checksum.
    const std::string prefix = current.substr(0, current.size() - std::string("k3x9q0zp.12345678").size());
    // Only the length of the literal is used, not its digits: nine characters, the dot and the
    // eight of a checksum, are cut from the end. The prefix above loses the eight-character middle
    // part as well.
    const std::string older = current.substr(0, current.size() - std::string(".12345678").size());
    struct Row {
        const char* name;
        std::string leftover;
        bool stays;
    };
    // The last two names share the start but not the full form: notes.txt does not fit the part
    // after the prefix, and .1234 has four characters where a checksum has eight. A match on the
    // prefix alone would delete both.
    const std::vector<Row> rows = {
        {"with a checksum in its name", current, false},
        {"an older program's, without one", older, false},
        {"another name after the same start", prefix + "notes.txt", true},
        {"a checksum of the wrong length", older + ".1234", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempDir dir;
        const test::CurrentDir here(dir.path());
        writeFile(dir / row.leftover, "[Files]\r\nF1=old.log\r\n");
        // With a settings file present, a leftover can only be removed or kept, not put back, so
        // the result depends on its name alone. The old.log inside it must not reach the file, as
        // the last check confirms.
        writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=own.log\r\n");
        SystemProfile profile;
        EXPECT_TRUE(profile.write(".\\VARNEL.INI", "Files", "F2", "x"));
        EXPECT_EQ(fs::exists(dir / row.leftover), row.stays);
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=own.log\r\nF2=x\r\n");
    }
}

} // namespace
} // namespace varnel::platform
