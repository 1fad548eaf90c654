// What a run tells the one who scheduled it, seen from outside: the exit
// status of the real program, the lines on standard error, what a test run
// prints and the settings check.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

// Starts the real program with prepared settings and judges it by its exit status, its two output
// streams and the files it leaves. Most tests are tables whose rows are run one after another in
// the same folder. A pass may delete its input and add to its log, so those tests rebuild the
// state that matters before each run. Messages are mostly compared as whole text, so an extra,
// missing or reordered line fails as well. Files held open by a second process, a read-only mount
// and a redirected error stream provide the conditions that plain settings cannot.
class OutcomeTest : public ProgramTest { };

// One situation and the status it must give when the second parameter asks for it; without that
// parameter the same situation must end with 0.
struct ExitStatusRow {
    const char* name;
    std::string settings; // none written when empty
    int status; // with /E
    bool holdApp = false; // app.log held open by a second process
};

TEST_F(OutcomeTest, SecondParameterExitStatusTellsWhatKeptTheRunFromItsJob)
{
    // The statuses rank what went wrong: 0 for nothing, 1 for a definition not handled, 2 for no
    // run log, 3 for no settings. The row with both a folder and a missing log folder shows that 2
    // wins over 1. A file that does not exist, such as gone.log, still counts as handled.
    const ExitStatusRow rows[] = {
        {"every definition handled",
            "[Number]\r\nNumber=3\r\n[Files]\r\nF1=app.log\r\nS1=3\r\nF2=gone.log\r\n"
            "F3=small.log\r\nS3=100\r\n",
            0},
        {"an existing file reported N: a folder", "[Files]\r\nF1=folder\r\nS1=3\r\n", 1},
        {"a file held open and not trimmed", "[Files]\r\nF1=app.log\r\nS1=3\r\n", 1, true},
        {"a name too long to be used", "[Files]\r\nF1=" + std::string(101, 'x') + "\r\n", 1},
        {"number in use refused", "[Number]\r\nNumber=16\r\n", 1},
        {"no run log", "[Files]\r\nF1=app.log\r\nS1=3\r\n[Log]\r\nL=missing\\VARNEL.LOG\r\n", 2},
        {"no run log and a definition not handled", "[Files]\r\nF1=folder\r\n[Log]\r\nL=missing\\VARNEL.LOG\r\n", 2},
        {"no settings file", "", 3},
    };
    for (const auto& row : rows) {
        // The empty string stands for leaving the second parameter out, so each row is run four
        // times.
        for (const char* exitStatus : {"/E", "/e", "--exit-status", ""}) {
            SCOPED_TRACE(std::string(row.name) + " with '" + exitStatus + "'");
            // The round before may have deleted app.log (4 bytes against a limit of 3) and left
            // settings and a log. All of it is reset, or the row without settings would find the
            // previous row's file.
            fs::remove_all(dir / "VARNEL.INI");
            fs::remove(dir / "VARNEL.LOG");
            if (!row.settings.empty())
                writeFile(dir / "VARNEL.INI", row.settings);
            writeFile(dir / "app.log", "four");
            writeFile(dir / "small.log", "s");
            fs::create_directories(dir / "folder");
            // Declared inside the loop so that the file is released at the end of the round,
            // before the next one writes app.log again.
            std::optional<HoldingProcess> holder;
            if (row.holdApp)
                holder.emplace(dir / "app.log", O_WRONLY | O_APPEND);
            const auto result
                = runVarnel(*exitStatus ? std::vector<std::string>{"/A", exitStatus} : std::vector<std::string>{"/A"});
            EXPECT_EQ(result.exitCode, *exitStatus ? row.status : 0) << result.standardError;
            EXPECT_EQ(result.signal, 0);
        }
    }
}

TEST_F(OutcomeTest, WithoutTheSecondParameterTheMissingSettingsStaySilent)
{
    const auto quiet = runVarnel({"/A"});
    EXPECT_EQ(quiet.standardError, "");
    // Makes sure that the second run finds no settings file, whatever the first one left behind.
    fs::remove(dir / "VARNEL.INI");
    const auto told = runVarnel({"/A", "/E"});
    EXPECT_EQ(told.standardError,
        "Varnel: the settings could not be read: " + (dir / "VARNEL.INI").string() + ": No such file or directory\n");
}

// The second parameter works after a first one other than /A too: a test run and a run with an
// arbitrary word both report the directory as status 1.
TEST_F(OutcomeTest, ExitStatusOfAWindowlessRunAndOfATestRun)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=folder\r\n");
    fs::create_directories(dir / "folder");
    EXPECT_EQ(runVarnel({"/T", "/E"}).exitCode, 1);
    EXPECT_EQ(runVarnel({"x", "/E"}).exitCode, 1);
}

// The run log's text as lines on a terminal: LF where the file has CR LF.
std::string withLf(std::string text)
{
    // Each replacement shortens the text by one character, so the loop ends. "a\r\nb\r\n" becomes
    // "a\nb\n". The search restarts at the beginning each time, so "\r\r\n" also shrinks to a
    // single "\n".
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;)
        text.replace(at, 2, "\n");
    return text;
}

TEST_F(OutcomeTest, TestRunWithoutADisplayPrintsItsBlock)
{
    writeFile(
        dir / "VARNEL.INI", "[Number]\r\nNumber=2\r\n[Files]\r\nF1=app.log\r\nS1=3\r\nF2=small.log\r\nS2=100\r\n");
    writeFile(dir / "app.log", "four");
    writeFile(dir / "small.log", "s");
    // Text already in the log shows that the run appends, and that only its own block is printed.
    writeFile(dir / "VARNEL.LOG", "an earlier block\r\n");
    const auto result = runVarnel({"/T"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.standardError.starts_with(noWindowLine)) << result.standardError;
    const std::string log = readFile(dir / "VARNEL.LOG");
    // Has to stop the test on failure: substr(18) below skips these 18 bytes and would throw on a
    // shorter log.
    ASSERT_TRUE(log.starts_with("an earlier block\r\n"));
    EXPECT_EQ(result.standardOutput, withLf(log.substr(18)));
    // In a test run the oversized app.log (4 bytes against 3) gets a blank where a deleting run
    // writes D, and the file is still there afterwards. A file within its limit keeps its O.
    EXPECT_EQ(withHeadersMasked(log.substr(18)),
        crlfLines({"#HEADER", separator, "  - File #1: app.log (4/3 bytes)", "O - File #2: small.log (1/100 bytes)",
            separator}));
    EXPECT_TRUE(fs::exists(dir / "app.log"));

    // Without a run log the block is still shown, the lines it would have had.
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=app.log\r\nS1=3\r\n[Log]\r\nL=missing\\VARNEL.LOG\r\n");
    const auto lost = runVarnel({"/T"});
    // The printed block has bare line feeds, so they are turned back into CR LF to suit the
    // helpers that work on log text.
    const std::string crlf = std::regex_replace(lost.standardOutput, std::regex("\n"), "\r\n");
    EXPECT_EQ(
        withHeadersMasked(crlf), crlfLines({"#HEADER", separator, "  - File #1: app.log (4/3 bytes)", separator}));

    // An automatic run and a run that deletes print nothing.
    EXPECT_EQ(runVarnel({"/A"}).standardOutput, "");
    EXPECT_EQ(runVarnel({}).standardOutput, "");
}

TEST_F(OutcomeTest, WithoutARunLogEachDeletionStillReachesStandardError)
{
    // The literal is split after \x01 because a hex escape takes in all hex digits that follow:
    // unsplit, the b of "b.log" would join it and give the single character 0x1b.
    writeFile(dir / "VARNEL.INI",
        "[Number]\r\nNumber=3\r\n[Files]\r\nF1=app.log\r\nS1=3\r\nF2=small.log\r\nS2=100\r\nF3=a\x01"
        "b.log\r\nS3=1\r\n"
        "[Log]\r\nL=missing\\VARNEL.LOG\r\n");
    writeFile(dir / "app.log", "four");
    writeFile(dir / "small.log", "s");
    writeFile(dir
            / "a\x01"
              "b.log",
        "control");
    const auto result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    // The log's own failure is told first, then one line for each deleted file. small.log is
    // within its limit and gets no line. The control character in the third name appears as the
    // four visible characters \x01.
    EXPECT_EQ(result.standardError,
        "Varnel: no run log at this start: cannot create " + (dir / "missing" / "VARNEL.LOG").string()
            + ": No such file or directory\n"
              "Varnel: not in the run log: D - File #1: app.log (4/3 bytes)\n"
              "Varnel: not in the run log: D - File #3: a\\x01b.log (7/1 bytes)\n");
    EXPECT_FALSE(fs::exists(dir / "app.log"));
    // With a run log the lines are there and nowhere else.
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=app.log\r\nS1=3\r\n");
    // The first run deleted app.log, so it is written again; without a file to delete, the silence
    // below would prove nothing.
    writeFile(dir / "app.log", "four");
    EXPECT_EQ(runVarnel({"/A"}).standardError, "");
}

TEST_F(OutcomeTest, SettingsCheckListsEveryProblemAndChangesNothing)
{
    const std::string ini = (dir / "VARNEL.INI").string();
    // Five problems in one file. The misspelt Sise1 leaves S1 at 0, so it brings a second message
    // about definition 1. The value 5,000 is read up to the comma, as 5.
    const std::string settings = "[Number]\r\nNumber=2\r\n[Fles]\r\n[Files]\r\nF1=app.log\r\nSise1=10\r\n"
                                 "F2=gone/b.log\r\nS2=5,000\r\n";
    writeFile(dir / "VARNEL.INI", settings);
    writeFile(dir / "app.log", "four");
    for (const char* request : {"--check", "/check", "/CHECK"}) {
        SCOPED_TRACE(request);
        const auto result = runVarnel({request});
        // Unlike a pass, the check reports problems through its exit status without /E.
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, "");
        // Unknown names come first, then the value that reads differently, then the definitions in
        // order of number. The findings go to standard output, not standard error.
        EXPECT_EQ(result.standardOutput,
            "Varnel: " + ini
                + ": [Fles] is no section Varnel knows; did you mean [Files]?\n"
                  "Varnel: "
                + ini
                + ": Sise1 in [Files] is no key Varnel knows; did you mean S1?\n"
                  "Varnel: "
                + ini
                + ": S2=5,000 in [Files] reads as 5\n"
                  "Varnel: "
                + ini
                + ": definition 1 (F1=app.log) has no size limit (S1 reads 0): every non-empty file is "
                  "deleted\n"
                  "Varnel: "
                + ini + ": the folder of definition 2 (F2=gone/b.log), " + (dir / "gone").string()
                + ", does not exist\n");
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
        // With S1 at 0 a pass would have deleted this file, so its survival shows that the check
        // runs none. It also lets the next spelling start from the same state.
        EXPECT_EQ(readFile(dir / "app.log"), "four");
        EXPECT_FALSE(fs::exists(dir / "VARNEL.LOG"));
    }
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=app.log\r\nS1=10\r\n");
    const auto clean = runVarnel({"--check"});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.standardOutput, "Varnel: " + ini + ": no problem found\n");
    fs::remove(dir / "VARNEL.INI");
    // Unreadable settings give 3, as they do for a run with /E, but here the message is the answer
    // and goes to standard output. The check must not create the file either.
    const auto missing = runVarnel({"--check"});
    EXPECT_EQ(missing.exitCode, 3);
    EXPECT_EQ(
        missing.standardOutput, "Varnel: the settings could not be read: " + ini + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(dir / "VARNEL.INI"));
}

TEST_F(OutcomeTest, AnOrdinaryRunSaysTheDangerousProblemsOnce)
{
    const std::string ini = (dir / "VARNEL.INI").string();
    // app.log has no limit, because Sise1 is not S1, and would be deleted as a non-empty file; the
    // unusable T1 is what keeps it. The misspelt section [Fles] gets no line in a run, although
    // the check lists it.
    writeFile(dir / "VARNEL.INI", "[Fles]\r\n[Files]\r\nF1=app.log\r\nSise1=10\r\n[Trim]\r\nT1=10M\r\n");
    writeFile(dir / "app.log", "four");
    const auto result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError,
        "Varnel: " + ini
            + ": Sise1 in [Files] is no key Varnel knows; did you mean S1?\n"
              "Varnel: "
            + ini + ": T1=10M in [Trim] reads as 10; it is not used, and the file is left whole\n");
    EXPECT_TRUE(fs::exists(dir / "app.log")) << "a size to keep that does not read as written keeps the file whole";
    // Advice alone (another program's section, a missing folder) is left to the check.
    writeFile(dir / "VARNEL.INI", "[Backup]\r\nX=1\r\n[Files]\r\nF1=gone/app.log\r\nS1=10\r\n");
    EXPECT_EQ(runVarnel({"/A"}).standardError, "");
}

// An empty line means that standard error must stay empty for that name.
struct ReasonRow {
    const char* name;
    std::string configured; // F1
    std::string line; // on standard error, after "Varnel: "
};

TEST_F(OutcomeTest, EveryNForAFileThatIsThereSaysWhy)
{
    fs::create_directories(dir / "folder");
    // The name holds a real escape character that starts a terminal control sequence. It has to be
    // printed as the visible text \x1b, so that a message cannot act on the terminal showing it.
    fs::create_directories(dir / "esc\x1b[2J.d");
    // Ten bytes against the limit of 1 used for every row, so the missing write permission is all
    // that keeps this file from being deleted.
    writeFile(dir / "read-only.log", "0123456789");
    fs::permissions(dir / "read-only.log", fs::perms::owner_read);
    // Names are configured relative to the folder but reported with their full path, and
    // ".\folder" comes out the same as "folder".
    const std::string at = dir.path().string() + "/";
    const ReasonRow rows[] = {
        {"a directory", "folder", at + "folder is reported N: it is a directory"},
        {"a backslash path to a directory", ".\\folder", at + "folder is reported N: it is a directory"},
        {"no write permission bit", "read-only.log",
            at + "read-only.log is reported N: it has no write permission bit"},
        {"a kernel file system", "/proc/uptime",
            "/proc/uptime is reported N: it is on one of the kernel's own file systems"},
        {"control characters escaped", "esc\x1b[2J.d", at + "esc\\x1b[2J.d is reported N: it is a directory"},
        {"a name too long", std::string(101, 'n'),
            "definition 1 is reported N: its name is longer than 100 characters (F1 of [Files]), so it would name "
            "another file"},
        {"a missing file says nothing", "missing.log", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=" + row.configured + "\r\nS1=1\r\n");
        const auto result = runVarnel({"/A"});
        EXPECT_EQ(result.standardError, row.line.empty() ? "" : "Varnel: " + row.line + "\n");
    }
}

// A file on a file system mounted read-only (a tmpfs remounted so; needs
// root to mount) is reported N with that reason.
TEST_F(OutcomeTest, AFileOnAReadOnlyFileSystemSaysSo)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    const fs::path point = dir / "ro";
    fs::create_directories(point);
    const auto run = [&](std::vector<std::string> argv) { return runProgram(argv, dir.path()).exitCode == 0; };
    if (!run({"mount", "-t", "tmpfs", "-o", "size=1m", "tmpfs", point.string()}))
        GTEST_SKIP() << "no tmpfs could be mounted here";
    // Written while the file system still accepts writes; only then is it remounted read-only.
    writeFile(point / "app.log", "0123456789");
    const bool readOnly = run({"mount", "-o", "remount,ro", point.string()});
    // A plain condition instead of an assertion, since a failed ASSERT would leave the test at
    // once and skip the unmounting below.
    if (readOnly) {
        writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=ro/app.log\r\nS1=1\r\n");
        const auto result = runVarnel({"/A", "/E"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError,
            "Varnel: " + (point / "app.log").string() + " is reported N: it is on a read-only file system\n");
        EXPECT_EQ(readFile(point / "app.log"), "0123456789");
    }
    // The lazy unmount detaches the file system even if something still uses it, so the test's
    // folder is not left with a mount inside. The remount's result is asserted only after this.
    EXPECT_TRUE(run({"umount", "-l", point.string()}));
    ASSERT_TRUE(readOnly) << "the tmpfs could not be made read-only";
}

// The lines of `text`, each without its line end.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    // "a\nb\n" gives two lines, an unterminated last line still counts, and an empty text gives
    // none.
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

// The number of prefixes is also the number of lines expected, whatever JOURNAL_STREAM holds;
// their text matters only when it names the stream in use.
struct JournalRow {
    const char* name;
    std::string settings;
    std::vector<std::string> args;
    std::vector<std::string> prefixes; // of each line, in order
    bool holdApp = false;
};

// Standard error goes to a file, as systemd hands a stream to the journal;
// JOURNAL_STREAM names that file, or another one, or is malformed.
TEST_F(OutcomeTest, LinesCarryTheirPriorityOnlyWhenStandardErrorIsTheJournal)
{
    // The prefixes are syslog priorities: 3 for an error, 4 for a warning, 6 for information. The
    // settings row needs /E, because without it a missing file is not mentioned.
    const JournalRow rows[] = {
        {"refusal", "[Number]\r\nNumber=16\r\n", {"/A"}, {"<3>"}},
        {"no run log", "[Log]\r\nL=missing\\VARNEL.LOG\r\n", {"/A"}, {"<3>"}},
        {"settings not readable", "", {"/A", "/E"}, {"<3>"}},
        {"a held file", "[Files]\r\nF1=app.log\r\nS1=1\r\n", {"/A"}, {"<4>"}, true},
        {"no window", "[Files]\r\nF1=app.log\r\nS1=100\r\n", {}, {"<6>"}},
    };
    const fs::path errors = dir / "errors";
    const fs::path other = dir / "other";
    // The file must exist to have an inode of its own, which makes its JOURNAL_STREAM value well
    // formed but wrong.
    writeFile(other, "");
    const auto streamOf = [](const fs::path& path) {
        // Builds the form systemd uses, device and inode number in decimal with a colon between
        // them.
        struct stat seen { };
        EXPECT_EQ(::stat(path.c_str(), &seen), 0);
        return std::to_string(seen.st_dev) + ":" + std::to_string(seen.st_ino);
    };
    for (const auto& row : rows) {
        for (const char* journal : {"this stream", "another stream", "malformed", "unset"}) {
            SCOPED_TRACE(std::string(row.name) + ", JOURNAL_STREAM " + journal);
            fs::remove(dir / "VARNEL.INI");
            fs::remove(dir / "VARNEL.LOG");
            if (!row.settings.empty())
                writeFile(dir / "VARNEL.INI", row.settings);
            writeFile(dir / "app.log", "four");
            // Emptied before each run, so that the lines counted are this run's, and before its
            // device and inode are read for JOURNAL_STREAM.
            writeFile(errors, "");
            std::optional<HoldingProcess> holder;
            if (row.holdApp)
                holder.emplace(dir / "app.log", O_WRONLY | O_APPEND);
            std::vector<std::string> env = noDisplay;
            const std::string name(journal);
            if (name == "this stream")
                env.push_back("JOURNAL_STREAM=" + streamOf(errors));
            else if (name == "another stream")
                env.push_back("JOURNAL_STREAM=" + streamOf(other));
            else if (name == "malformed")
                env.push_back("JOURNAL_STREAM=" + streamOf(errors) + "x");
            else
                env.push_back("JOURNAL_STREAM=");
            // The word after the script becomes $0 and the error file $1; after the shift, "$@" is
            // the program with its arguments. Opening with >> keeps the existing file, and so the
            // inode named in JOURNAL_STREAM. exec puts the program in the shell's place, so the
            // result is the program's own.
            std::vector<std::string> argv{
                "/bin/sh", "-c", "f=$1; shift; exec \"$@\" 2>>\"$f\"", "sh", errors.string(), varnelProgram().string()};
            argv.insert(argv.end(), row.args.begin(), row.args.end());
            const auto result = runProgram(argv, dir.path(), env);
            EXPECT_EQ(result.signal, 0);
            const std::vector<std::string> lines = linesOf(readFile(errors));
            // Stops the test on a mismatch, because the loop below uses the same index for both
            // lists.
            ASSERT_EQ(lines.size(), row.prefixes.size()) << readFile(errors);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                // The refusal of a number above 15 is the one message without "Varnel: " in front,
                // so it is accepted as a whole line.
                if (name == "this stream")
                    EXPECT_TRUE(lines[i].starts_with(row.prefixes[i] + "Varnel: ")
                        || lines[i] == row.prefixes[i] + "Invalid number of files to check! (max. 15)")
                        << lines[i];
                else
                    EXPECT_FALSE(lines[i].starts_with("<")) << lines[i];
            }
        }
    }
}

} // namespace
} // namespace varnel::test
