// The check pass on real files in a temporary directory, with a set clock and
// the real settings file.
#include "pass/check_pass.hpp"
#include "platform/settings_file/profile.hpp"
#include "tests/support/holding_process.hpp"
#include "tests/support/set_clock.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>

namespace varnel::pass {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::SetClock;
using test::writeFile;

// Each test gets an empty temporary directory that is also the current one, so relative names in
// the definitions, the run log and VARNEL.INI all end up there. A test fills slots with define,
// runs the pass through runPass and compares the report lines, the values and the files left on
// disk. The values live as long as the test, not the run, so tests that loop over rows clear by
// hand what the row before left in them.
class CheckPassTest : public ::testing::Test {
protected:
    CheckPassTest() : inside(dir.path())
    {
        // This spelling comes back word for word in the log's creation line, which runPass
        // searches for, so the two must be changed together.
        values.runLogPath.store(".\\VARNEL.LOG");
        values.runLogSizeLimit = 100000;
    }

    // Only the name, the cut mark, the limit and the style are set here; status letter, current
    // size and deleted count keep what an earlier run left. The pass can replace both name and
    // limit, so a test calls this again before each new run of a dated definition.
    void define(int n, const std::string& name, std::int64_t sizeLimit, std::int64_t style = 0)
    {
        settings::FileDefinition& definition = values.definition(n);
        definition.name.store(name);
        // Taken from the full string, because the field itself can no longer show that something
        // was lost. A name of 100 characters is not cut, one of 101 is.
        definition.nameWasCut = name.size() > settings::NameText::width;
        definition.sizeLimit = sizeLimit;
        definition.style = style;
        // The bound only grows: defining slot 1 again after slot 2 leaves it at 2, while defining
        // slot 3 raises it to 3. A test that wants a lower or odd bound must store it after its
        // last define.
        values.numberInUse.store(std::to_string(std::max(n, passBound(values.numberInUse))));
    }

    // Runs the pass inside an opened run log; gives the report lines.
    std::string runPass(DeleteMode mode)
    {
        // Starts each run with a new log, so that the lines returned are those of this run alone.
        fs::remove(dir / "VARNEL.LOG");
        RunLog runLog(clock);
        runLog.open(values);
        // A new pass for each run, dropped at once together with its outcome. Tests that look at
        // the outcome build their own pass.
        CheckPass(values, settings, runLog, clock).run(mode);
        // Must come before the file is read: the cut below counts on the complete ending being
        // there.
        runLog.close();
        const std::string log = readFile(dir / "VARNEL.LOG");
        const std::string creation = "C - Logfile: .\\VARNEL.LOG\r\n";
        const std::size_t begin = log.find(creation) + creation.size();
        // The report lines stand between the creation line and the last 71 characters of the log.
        // A pass that reports nothing therefore gives an empty string. A change in the length of
        // the log's ending breaks every comparison made through this method.
        return log.substr(begin, log.size() - begin - 71);
    }

    // The order of these members matters: the directory must exist before it can be made the
    // current one, and it is destroyed after the current directory has been released. In the same
    // way the profile comes before the settings built on it.
    test::TempDir dir;
    test::CurrentDir inside;
    SetClock clock;
    settings::ProgramValues values;
    platform::SystemProfile profile;
    settings::Settings settings{profile};
};

// The size is compared strictly with the limit. With a limit of 5, ten bytes give D and a
// deletion, three bytes give O, and exactly five leave the letter blank. Under the test switch the
// ten bytes are still measured and reported, but the letter stays blank and the file stays.
TEST_F(CheckPassTest, StatusLettersFollowOpenSizeAndTestSwitch)
{
    struct Row {
        const char* name;
        std::optional<std::string> content; // nullopt: no file
        std::int64_t limit;
        DeleteMode mode;
        char letter;
        bool kept;
        int deleted;
    };
    const Row rows[] = {
        {"open fails", std::nullopt, 5, DeleteMode::deleteOversized, 'N', false, 0},
        {"greater is deleted", "0123456789", 5, DeleteMode::deleteOversized, 'D', false, 1},
        {"greater under the test switch", "0123456789", 5, DeleteMode::measureOnly, ' ', true, 0},
        {"less is OK", "012", 5, DeleteMode::deleteOversized, 'O', true, 0},
        {"less is OK under the test switch", "012", 5, DeleteMode::measureOnly, 'O', true, 0},
        {"equal keeps a blank letter", "01234", 5, DeleteMode::deleteOversized, ' ', true, 0},
        {"limit 0 deletes any non-empty file", "0", 0, DeleteMode::deleteOversized, 'D', false, 1},
        {"limit 0 leaves an empty file", "", 0, DeleteMode::deleteOversized, ' ', true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows that keep their file would otherwise hand it on to the row that expects none.
        fs::remove(dir / "app.log");
        if (row.content)
            writeFile(dir / "app.log", *row.content);
        values.deletedCount = 0;
        // The blank letter is an expected result too, so the D of the row before must not be left
        // standing where it could be mistaken for this row's.
        values.definition(1).statusLetter = ' ';
        define(1, "app.log", row.limit, 7); // a style outside 1 to 3 is a plain one
        // A file that could not be opened is reported with size 0, the same as an empty one; only
        // the letter tells them apart.
        const std::string size = row.content ? std::to_string(row.content->size()) : "0";
        EXPECT_EQ(runPass(row.mode),
            std::string(1, row.letter) + " - File #1: app.log (" + size + "/" + std::to_string(row.limit)
                + " bytes)\r\n");
        EXPECT_EQ(values.definition(1).statusLetter, row.letter);
        EXPECT_EQ(fs::exists(dir / "app.log"), row.kept && row.content);
        EXPECT_EQ(values.deletedCount, row.deleted);
        EXPECT_EQ(values.probedPath, "");
        // The name is written back in every row, also when the file is missing or the test switch
        // is on.
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=app.log\r\n");
    }
}

// Styles 1 to 3 are the number of days to go back, and the probed name is the configured one plus
// year, month, day and ".log". On 1 March 2004 style 1 gives 20040229, and on 2 January 2005 style
// 3 gives 20041230, so the rows cross month, leap day and year borders.
TEST_F(CheckPassTest, DatedDefinitionsProbeTheDailyLogOfDaysAgo)
{
    struct Row {
        const char* name;
        platform::LocalDateTime today;
        int style;
        std::optional<std::string> content;
        std::string probed;
        char letter;
    };
    const Row rows[] = {
        {"leap day, not empty: deleted", {2004, 3, 1, 0, 0, 0}, 1, "x", "ex20040229.log", 'D'},
        {"across the year end", {2005, 1, 2, 23, 59, 59}, 3, "xy", "ex20041230.log", 'D'},
        {"31 December, empty: blank", {2004, 12, 31, 0, 0, 0}, 2, "", "ex20041229.log", ' '},
        {"first of a month, missing: N", {2004, 5, 1, 0, 0, 0}, 1, std::nullopt, "ex20040430.log", 'N'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        clock.moment = row.today;
        // Also removes VARNEL.INI, so the settings read at the end of the row were written by this
        // run.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove(entry.path());
        if (row.content)
            writeFile(dir / row.probed, *row.content);
        values.definition(1).statusLetter = ' ';
        // The limit of 500 is there to be overridden: the pass sets it to 0 for a dated
        // definition. That is why a file of one byte is deleted here, although it is far below
        // 500.
        define(1, "ex", 500, row.style);
        const std::string size = row.content ? std::to_string(row.content->size()) : "0";
        EXPECT_EQ(runPass(DeleteMode::deleteOversized),
            std::string(1, row.letter) + " - File #1: " + row.probed + " (" + size + "/0 bytes)\r\n");
        const settings::FileDefinition& definition = values.definition(1);
        EXPECT_EQ(definition.name, row.probed);
        // The configured name moves here when the dated one takes its place in the name field; it
        // is the one that must reach the settings file, or the next run would add a date to a
        // date.
        EXPECT_EQ(definition.baseName, "ex");
        EXPECT_EQ(definition.sizeLimit, 0);
        // Only the empty file is still there: D has deleted its file and N had none.
        EXPECT_EQ(fs::exists(dir / row.probed), row.letter == ' ');
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=ex\r\n"); // without the date
    }
}

// A name cut to the field's 100 characters is a valid name of some other file. Both such files are
// created with content and the limits are 0, so opening either one would delete it and show up
// here.
TEST_F(CheckPassTest, CutNamesAreNeverOpenedNorWrittenBack)
{
    const std::string longName(120, 'n');
    const std::string settingsBefore = "[Files]\r\nF1=" + longName + "\r\nF2=" + std::string(90, 'd') + "\r\n";
    writeFile(dir / "VARNEL.INI", settingsBefore);
    // The files the cut names would lead to, which must survive.
    writeFile(dir / longName.substr(0, 100), "not this one");
    // 90 characters, 8 digits and ".l" make 100; the "og" of the extension no longer fits.
    const std::string datedCut = std::string(90, 'd') + "20040229.l"; // dated name cut at 100
    writeFile(dir / datedCut, "nor this one");
    define(1, longName, 0);
    define(2, std::string(90, 'd'), 0, 1);
    // The start of a report line, up to the name, takes 13 characters, so 67 of the 80 are left
    // for the name and the sizes drop off.
    EXPECT_EQ(runPass(DeleteMode::deleteOversized),
        // cut at 80 by the run log
        ("N - File #1: " + std::string(67, 'n') + "\r\n") + ("N - File #2: " + std::string(67, 'd') + "\r\n"));
    // The slot still shows the cut dated name, although no file was opened under it.
    EXPECT_EQ(values.definition(2).name.unpadded(), datedCut);
    EXPECT_EQ(values.deletedCount, 0);
    EXPECT_EQ(readFile(dir / longName.substr(0, 100)), "not this one");
    EXPECT_EQ(readFile(dir / datedCut), "nor this one");
    // F1 keeps its long value; F2 was read whole and is written as it was.
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settingsBefore);
}

// The border lies between 100 and 101 characters: 88 + 8 + 4 = 100 is probed and deleted, 89 + 8 +
// 4 = 101 loses its last letter and is refused with N. A configured name of exactly 100 is whole
// and is handled like a shorter one.
TEST_F(CheckPassTest, NamesThatFillTheirFieldExactlyAreProbedAndOneMoreIsNot)
{
    clock.moment = {2004, 3, 1, 0, 0, 0};
    struct Row {
        const char* name;
        std::string configured;
        int style;
        std::string probed; // as it stands in the name field
        char letter;
    };
    const Row rows[] = {
        {"dated name of exactly 100", std::string(88, 'e'), 1, std::string(88, 'e') + "20040229.log", 'D'},
        {"dated name of 101, cut", std::string(89, 'e'), 1, std::string(89, 'e') + "20040229.lo", 'N'},
        {"configured name of exactly 100", std::string(100, 'f'), 0, std::string(100, 'f'), 'D'},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& entry : fs::directory_iterator(dir.path()))
            fs::remove(entry.path());
        // Written under the name as it stands in the field, so for the cut row the wrong file
        // really exists and its survival proves that it was not opened.
        writeFile(dir / row.probed, "0123456789");
        values.deletedCount = 0;
        define(1, row.configured, 0, row.style);
        // The report line is cut at 80, before the sizes.
        EXPECT_EQ(runPass(DeleteMode::deleteOversized),
            std::string(1, row.letter) + " - File #1: " + row.probed.substr(0, 67) + "\r\n");
        EXPECT_EQ(values.definition(1).name.unpadded(), row.probed);
        EXPECT_EQ(values.definition(1).currentSize, row.letter == 'N' ? 0 : 10);
        EXPECT_EQ(fs::exists(dir / row.probed), row.letter == 'N');
    }
}

// All three files hold ten bytes against a limit of 1, so one that could be opened would be
// deleted. Another process reading is enough to give N, as is one writing, a read-only file or a
// directory, and the size is then reported as 0.
TEST_F(CheckPassTest, FilesHeldReadOnlyOrDirectoriesGiveN)
{
    writeFile(dir / "read.log", "0123456789");
    writeFile(dir / "written.log", "0123456789");
    writeFile(dir / "read-only.log", "0123456789");
    fs::permissions(dir / "read-only.log", fs::perms::owner_read);
    fs::create_directory(dir / "folder");
    test::HoldingProcess reader(dir / "read.log", O_RDONLY);
    test::HoldingProcess writer(dir / "written.log", O_WRONLY | O_APPEND);
    // Without both holders in place the N letters would prove nothing, so the test stops here.
    ASSERT_TRUE(reader.holding() && writer.holding());
    define(1, "read.log", 1);
    define(2, "written.log", 1);
    define(3, "read-only.log", 1);
    define(4, "folder", 1);
    EXPECT_EQ(runPass(DeleteMode::deleteOversized),
        "N - File #1: read.log (0/1 bytes)\r\n"
        "N - File #2: written.log (0/1 bytes)\r\n"
        "N - File #3: read-only.log (0/1 bytes)\r\n"
        "N - File #4: folder (0/1 bytes)\r\n");
    for (const char* name : {"read.log", "written.log", "read-only.log"})
        EXPECT_EQ(readFile(dir / name), "0123456789") << name;
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(values.deletedCount, 0);
}

// The numbers are chosen to go wrong in 32 bits. A size of 3 GiB would turn negative as a signed
// value, and a limit of 5 GiB would shrink to 1 GiB, which would delete kept.log instead of
// leaving it with O.
TEST_F(CheckPassTest, SizesOfTwoGibibytesAndMoreAreMeasuredWhole)
{
    const std::int64_t size = std::int64_t{3} << 30;
    writeFile(dir / "sparse.log", "");
    // Extends the empty file to its full length without writing its content.
    fs::resize_file(dir / "sparse.log", static_cast<std::uintmax_t>(size));
    define(1, "sparse.log", (std::int64_t{2} << 30) + 1);
    define(2, "kept.log", std::int64_t{5} << 30);
    writeFile(dir / "kept.log", "");
    fs::resize_file(dir / "kept.log", static_cast<std::uintmax_t>(size));
    EXPECT_EQ(runPass(DeleteMode::deleteOversized),
        "D - File #1: sparse.log (3221225472/2147483649 bytes)\r\n"
        "O - File #2: kept.log (3221225472/5368709120 bytes)\r\n");
    EXPECT_FALSE(fs::exists(dir / "sparse.log"));
    EXPECT_EQ(values.definition(1).currentSize, size);
    EXPECT_EQ(values.deletedCount, 1);
}

// An empty name is still a definition: it gets N, size 0 and its line in the settings. How many
// definitions are visited depends on the number in use alone, and 0, a negative number, an empty
// text or a word all mean none.
TEST_F(CheckPassTest, EmptyNameAndNumberInUseBounds)
{
    define(1, "", 7);
    EXPECT_EQ(runPass(DeleteMode::deleteOversized), "N - File #1:  (0/7 bytes)\r\n");
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=\r\n");

    // With the file gone, its absence after each run shows that nothing was written back.
    fs::remove(dir / "VARNEL.INI");
    for (const char* number : {"0", "-3", "", "abc"}) {
        SCOPED_TRACE(number);
        values.numberInUse.store(number);
        EXPECT_EQ(runPass(DeleteMode::deleteOversized), "");
        EXPECT_FALSE(fs::exists(dir / "VARNEL.INI"));
    }
    define(3, "third.log", 0);
    // Replaces the 3 that define has just stored. The fraction is dropped, so slots 1 and 2 are
    // visited and slot 3 keeps its blank letter. Slot 1 still has its limit of 7 from above.
    values.numberInUse.store("2.7");
    EXPECT_EQ(runPass(DeleteMode::deleteOversized), "N - File #1:  (0/7 bytes)\r\nN - File #2:  (0/0 bytes)\r\n");
    EXPECT_EQ(values.definition(3).statusLetter, ' ');
}

class DatedFamilyPassTest : public CheckPassTest {
protected:
    // Style 1 and a limit of 500 are set as well, so the tests also show that the family's age and
    // pattern win over the style and that the limit becomes 0.
    void defineFamily(int n, const std::string& name, std::optional<std::int64_t> age, const char* pattern,
        const char* allOlder, const char* utcDays)
    {
        define(n, name, 500, 1);
        settings::DatedFamily& dated = values.definition(n).dated;
        dated.age = age;
        dated.pattern.store(pattern);
        dated.allOlder.store(allOlder);
        dated.utcDays.store(utcDays);
    }
};

// The dated file of the age's day is reported first, then the older ones in order of their dates.
// A file belongs to the family only if its whole name fits the pattern: the .bak name and the one
// without a day stay, as does 31 December, which is newer than the age's day. The empty older file
// is reported but stays, since 0 is not over a limit of 0.
TEST_F(DatedFamilyPassTest, EveryOlderFileGoesAsTheDatedOneEachWithItsLine)
{
    // 5 January 2027, 00:30 in Berlin: still 4 January in UTC, so the age's
    // day is 25 December by UTC days and 26 December by local ones.
    clock = SetClock({2027, 1, 5, 0, 30, 0}, {2027, 1, 4, 23, 30, 0});
    fs::create_directory(dir / "logs");
    for (const char* name : {"u_ex261224.log", "u_ex261225.log", "u_ex261226.log", "u_ex261101.log"})
        writeFile(dir / "logs" / name, "line\r\n");
    writeFile(dir / "logs" / "u_ex261201.log", "");
    for (const char* name : {"u_ex261221.log.bak", "u_ex2612.log", "u_ex261231.log"})
        writeFile(dir / "logs" / name, "keep");
    struct Row {
        const char* name;
        DeleteMode mode;
        const char* utcDays;
        std::string lines;
        std::vector<std::string> gone;
    };
    // The rows share one set of files and must run in this order: the test switch first, while
    // everything is there, then UTC days, then local days, which find only 26 December and the
    // empty file left.
    const Row rows[] = {
        {"test switch, UTC days", DeleteMode::measureOnly, "1",
            "  - File #1: logs\\u_ex261225.log (6/0 bytes)\r\n  - File #1: logs\\u_ex261101.log (6/0 bytes)\r\n"
            "  - File #1: logs\\u_ex261201.log (0/0 bytes)\r\n  - File #1: logs\\u_ex261224.log (6/0 bytes)\r\n",
            {}},
        {"UTC days", DeleteMode::deleteOversized, "1",
            "D - File #1: logs\\u_ex261225.log (6/0 bytes)\r\nD - File #1: logs\\u_ex261101.log (6/0 bytes)\r\n"
            "  - File #1: logs\\u_ex261201.log (0/0 bytes)\r\nD - File #1: logs\\u_ex261224.log (6/0 bytes)\r\n",
            {"u_ex261101.log", "u_ex261224.log", "u_ex261225.log"}},
        {"local days: the day after goes too", DeleteMode::deleteOversized, "",
            "D - File #1: logs\\u_ex261226.log (6/0 bytes)\r\n  - File #1: logs\\u_ex261201.log (0/0 bytes)\r\n",
            {"u_ex261226.log"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        values.deletedCount = 0;
        defineFamily(1, "logs\\u_ex", 10, "%y%m%d.log", "1", row.utcDays);
        EXPECT_EQ(runPass(row.mode), row.lines);
        EXPECT_EQ(values.deletedCount, static_cast<std::int32_t>(row.gone.size()));
        // The slot shows the dated file of the age's day, as the window does.
        const settings::FileDefinition& definition = values.definition(1);
        const std::string first = row.lines.substr(0, row.lines.find(" ("));
        // Drops the 13 characters before the name, such as "D - File #1: ", to get the name of the
        // dated file out of the expected line.
        EXPECT_EQ(definition.name.unpadded(), first.substr(13));
        // Size and letter stay those of the dated file, whatever older files follow it. In the
        // last row the older file is empty and has a blank letter, yet the slot keeps 6 and D.
        EXPECT_EQ(definition.currentSize, 6);
        EXPECT_EQ(definition.statusLetter, row.lines[0]);
        EXPECT_EQ(definition.sizeLimit, 0);
        for (const std::string& name : row.gone)
            EXPECT_FALSE(fs::exists(dir / "logs" / name)) << name;
        for (const char* name : {"u_ex261221.log.bak", "u_ex2612.log", "u_ex261231.log", "u_ex261201.log"})
            EXPECT_TRUE(fs::exists(dir / "logs" / name)) << name;
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=logs\\u_ex\r\n");
    }
}

// Seven days before 21 December is the 14th, which has no file; that N does not stop the older
// files from being handled. The held one gets its own N with size 0, and the one after it is still
// deleted. The slot ends with the N of the missing dated file, not the D of the last older one.
TEST_F(DatedFamilyPassTest, AHeldOlderFileStaysAndTheOthersGo)
{
    clock = SetClock({2026, 12, 21, 12, 0, 0});
    for (const char* name : {"app-2026-12-01.log", "app-2026-12-02.log", "app-2026-12-03.log"})
        writeFile(dir / name, "0123456789");
    test::HoldingProcess writer(dir / "app-2026-12-02.log", O_WRONLY | O_APPEND);
    ASSERT_TRUE(writer.holding());
    defineFamily(1, "app-", 7, "%Y-%m-%d.log", "1", "");
    EXPECT_EQ(runPass(DeleteMode::deleteOversized),
        "N - File #1: app-2026-12-14.log (0/0 bytes)\r\nD - File #1: app-2026-12-01.log (10/0 bytes)\r\n"
        "N - File #1: app-2026-12-02.log (0/0 bytes)\r\nD - File #1: app-2026-12-03.log (10/0 bytes)\r\n");
    EXPECT_TRUE(fs::exists(dir / "app-2026-12-02.log"));
    EXPECT_EQ(values.deletedCount, 2);
    EXPECT_EQ(values.definition(1).statusLetter, 'N');
}

// When a key is out of range or the folder cannot be listed, the definition gets N under its
// configured name, without a date. It does not fall back on the style either: style 1 would lead
// to ex20261220.log, which exists and must keep its content.
TEST_F(DatedFamilyPassTest, KeysThatCannotBeFollowedAndAMissingFolderTouchNothing)
{
    clock = SetClock({2026, 12, 21, 12, 0, 0});
    fs::create_directory(dir / "logs");
    for (const char* name : {"ex20261220.log", "ex20261101.log"})
        writeFile(dir / "logs" / name, "0123456789");
    struct Row {
        const char* name;
        const char* configured;
        std::optional<std::int64_t> age;
        const char* pattern;
        const char* allOlder;
    };
    const Row rows[] = {
        {"age 0", "logs\\ex", 0, "%Y%m%d.log", "1"},
        {"age beyond ten years", "logs\\ex", 3651, "%Y%m%d.log", "1"},
        {"pattern without a day", "logs\\ex", 1, "%Y%m.log", "1"},
        {"pattern none of the forms", "logs\\ex", 1, "%Y%m%d%H.log", ""},
        {"switch neither 0 nor 1", "logs\\ex", 1, "%Y%m%d.log", "yes"},
        {"missing folder", "missing\\ex", 1, "%Y%m%d.log", "1"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        defineFamily(1, row.configured, row.age, row.pattern, row.allOlder, "");
        EXPECT_EQ(
            runPass(DeleteMode::deleteOversized), "N - File #1: " + std::string(row.configured) + " (0/0 bytes)\r\n");
        EXPECT_EQ(values.deletedCount, 0);
        EXPECT_EQ(readFile(dir / "logs" / "ex20261220.log"), "0123456789");
        EXPECT_EQ(readFile(dir / "logs" / "ex20261101.log"), "0123456789");
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=" + std::string(row.configured) + "\r\n");
    }
}

// The field keeps 100 of the 101 characters, and the file on disk is named as a member of the
// family of that shorter name. Listing by the cut name would find and delete it.
TEST_F(DatedFamilyPassTest, ACutConfiguredNameListsNoFamily)
{
    clock = SetClock({2026, 12, 21, 12, 0, 0});
    const std::string cut = std::string(100, 'g');
    writeFile(dir / (cut + "20261101.log"), "0123456789");
    defineFamily(1, cut + "h", 1, "%Y%m%d.log", "1", "");
    EXPECT_EQ(runPass(DeleteMode::deleteOversized), "N - File #1: " + cut.substr(0, 67) + "\r\n");
    EXPECT_EQ(readFile(dir / (cut + "20261101.log")), "0123456789");
}

// With the long pattern a name has 84 + 19 = 103 characters, so both the dated and the older one
// are refused with N. With the short pattern it has 96, and the older file is deleted. The report
// shows only the first 67 characters, all of them from the base, so the letters and the number of
// lines are what tells the runs apart.
TEST_F(DatedFamilyPassTest, OlderNamesLongerThanTheNameFieldAreNeverOpened)
{
    clock = SetClock({2026, 12, 21, 12, 0, 0});
    const std::string base = std::string(84, 'f');
    writeFile(dir / (base + "20261101.log"), "0123456789"); // 96 characters: handled
    writeFile(dir / (base + "20261102.log.x"), "0123456789"); // not of the form
    defineFamily(1, base, 1, "%Y%m%d.log_______", "1", ""); // older names of 103 characters
    writeFile(dir / (base + "20261101.log_______"), "0123456789");
    EXPECT_EQ(runPass(DeleteMode::deleteOversized),
        "N - File #1: " + (base + "20261220.log_______").substr(0, 67)
            + "\r\nN - File #1: " + (base + "20261101.log_______").substr(0, 67) + "\r\n");
    EXPECT_TRUE(fs::exists(dir / (base + "20261101.log_______")));
    defineFamily(1, base, 1, "%Y%m%d.log", "1", "");
    EXPECT_EQ(runPass(DeleteMode::deleteOversized),
        "N - File #1: " + (base + "20261220.log").substr(0, 67)
            + "\r\nD - File #1: " + (base + "20261101.log").substr(0, 67) + "\r\n");
}

} // namespace
} // namespace varnel::pass

namespace varnel::pass {
namespace {

// What the pass tells about itself: whether every definition was handled
// as configured, and what it deleted and freed.
TEST_F(CheckPassTest, OutcomeSaysWhatWasHandledAndWhatWasFreed)
{
    struct Row {
        const char* name;
        std::optional<std::string> content; // nullopt: no file; "/": a directory
        std::int64_t limit;
        DeleteMode mode;
        bool handled;
        int deleted;
        std::int64_t freed;
    };
    const Row rows[] = {
        {"a missing file is handled", std::nullopt, 5, DeleteMode::deleteOversized, true, 0, 0},
        {"a deletion", "0123456789", 5, DeleteMode::deleteOversized, true, 1, 10},
        {"under its limit", "012", 5, DeleteMode::deleteOversized, true, 0, 0},
        {"over its limit in a test run", "0123456789", 5, DeleteMode::measureOnly, true, 0, 0},
        {"a directory is not handled", "/", 5, DeleteMode::deleteOversized, false, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(dir / "app.log");
        // Must be asked first, since "/" is content as well and would otherwise be written into a
        // file.
        if (row.content == "/")
            fs::create_directory(dir / "app.log");
        else if (row.content)
            writeFile(dir / "app.log", *row.content);
        define(1, "app.log", row.limit);
        RunLog runLog(clock);
        runLog.open(values);
        // Built here rather than through runPass, because the outcome is read after the run. Its
        // counts belong to this one pass and start from nothing in each row.
        CheckPass pass(values, settings, runLog, clock);
        pass.run(row.mode);
        runLog.close();
        EXPECT_EQ(pass.outcome().definitionNotHandled, !row.handled);
        EXPECT_EQ(pass.outcome().filesDeleted, row.deleted);
        EXPECT_EQ(pass.outcome().bytesFreed, row.freed);
        EXPECT_EQ(exitStatusOf(pass.outcome()), row.handled ? ExitStatus::handled : ExitStatus::definitionNotHandled);
    }
}

// A refused name is also explained on the error output, with the key it came from. The whole text
// is compared, so the message must come exactly once.
TEST_F(CheckPassTest, ANameTooLongIsNotHandled)
{
    define(1, std::string(101, 'n'), 5);
    RunLog runLog(clock);
    runLog.open(values);
    CheckPass pass(values, settings, runLog, clock);
    // Capturing starts after the log is opened and ends before it is closed, so only what the pass
    // itself says is compared.
    testing::internal::CaptureStderr();
    pass.run(DeleteMode::deleteOversized);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
        "Varnel: definition 1 is reported N: its name is longer than 100 characters (F1 of [Files]), so it would "
        "name another file\n");
    runLog.close();
    EXPECT_TRUE(pass.outcome().definitionNotHandled);
}

} // namespace
} // namespace varnel::pass
