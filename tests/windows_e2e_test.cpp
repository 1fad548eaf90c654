// varnel.exe started as Windows starts it, on real files, with files held
// open by a second Windows process: what stays on disk, the run log and the
// settings file, byte for byte, and the exit code.
#include "platform/line_kind.hpp"
#include "tests/support/run_log_e2e.hpp"
#include "tests/support/win32/holding_process.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>
#include <windows.h>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// Today by the system's local time.
sys_days localToday()
{
    SYSTEMTIME now{};
    GetLocalTime(&now);
    return year{now.wYear} / month{now.wMonth} / day{now.wDay};
}

// Runs varnel.exe with `args` in a window station of its own that is not
// visible, as a task that runs whether the user is logged on or not has it;
// its standard output and error go to files. One that does not end within
// the time is ended and its result has exit code -1.
ProgramResult runInInvisibleStation(const fs::path& workDir, const std::string& args)
{
    static const HWINSTA station = CreateWindowStationA("VarnelInvisible", 0, WINSTA_ALL_ACCESS, nullptr);
    EXPECT_NE(station, nullptr);
    USEROBJECTFLAGS flags{};
    DWORD needed = 0;
    EXPECT_TRUE(GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, &needed));
    EXPECT_EQ(flags.dwFlags & WSF_VISIBLE, 0u) << "a new window station is not visible";
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const fs::path outPath = workDir / "stdout.txt";
    const fs::path errPath = workDir / "stderr.txt";
    const auto create = [&](const fs::path& path) {
        return CreateFileA(
            path.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr);
    };
    const HANDLE out = create(outPath);
    const HANDLE err = create(errPath);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.lpDesktop = const_cast<char*>("VarnelInvisible\\Default");
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = INVALID_HANDLE_VALUE;
    startup.hStdOutput = out;
    startup.hStdError = err;
    std::string commandLine = "\"" + varnelProgram().string() + "\" " + args;
    const std::string workDirText = workDir.string();
    PROCESS_INFORMATION started{};
    ProgramResult result;
    if (CreateProcessA(
            nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, workDirText.c_str(), &startup, &started)) {
        if (WaitForSingleObject(started.hProcess, 30000) == WAIT_OBJECT_0) {
            DWORD code = 0;
            GetExitCodeProcess(started.hProcess, &code);
            result.exitCode = static_cast<int>(code);
        } else {
            TerminateProcess(started.hProcess, 1);
            WaitForSingleObject(started.hProcess, INFINITE);
        }
        CloseHandle(started.hThread);
        CloseHandle(started.hProcess);
    } else {
        ADD_FAILURE() << "CreateProcessA failed: " << GetLastError();
    }
    CloseHandle(out);
    CloseHandle(err);
    result.standardOutput = readFile(outPath);
    result.standardError = readFile(errPath);
    fs::remove(outPath);
    fs::remove(errPath);
    return result;
}

using WindowsProgramTest = ProgramTest;

// The table of status letters, with the names that are no file here: the
// devices, a folder and a read-only file.
TEST_F(WindowsProgramTest, StatusLettersFollowTheTable)
{
    fs::create_directory(dir / "folder");
    writeFile(dir / "greater.log", "0123456789");
    writeFile(dir / "less.log", "012");
    writeFile(dir / "equal.log", "01234");
    writeFile(dir / "ro.log", "0123456789");
    SetFileAttributesA((dir / "ro.log").string().c_str(), FILE_ATTRIBUTE_READONLY);
    const std::string settings = "[Number]\r\nNumber=10\r\n[Files]\r\n"
                                 "F1=missing.log\r\nS1=5\r\nF2=greater.log\r\nS2=5\r\nF3=less.log\r\nS3=5\r\n"
                                 "F4=equal.log\r\nS4=5\r\nF5=NUL\r\nF6=CON\r\nF7=COM1\r\nF8=folder\r\n"
                                 "F9=ro.log\r\nF10=.\\sub\\..\\less.log\r\nS10=2\r\n";
    writeFile(dir / "VARNEL.INI", settings);

    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    // Each N for something that is there says why; a missing file does not.
    const std::string at = "Varnel: " + dir.path().string() + "\\";
    EXPECT_EQ(result.standardError,
        "Varnel: \\\\.\\NUL is reported N: it is a device, not a file on a disk\r\n"
        "Varnel: \\\\.\\CON is reported N: it is a device, not a file on a disk\r\n"
        "Varnel: \\\\.\\COM1 is reported N: it is a device, not a file on a disk\r\n"
            + at + "folder is reported N: it is a directory\r\n" + at
            + "ro.log is reported N: it has the read-only attribute\r\n");
    EXPECT_EQ(reportLines(),
        crlfLines({
            "N - File #1: missing.log (0/5 bytes)",
            "D - File #2: greater.log (10/5 bytes)",
            "O - File #3: less.log (3/5 bytes)",
            "  - File #4: equal.log (5/5 bytes)",
            "N - File #5: NUL (0/0 bytes)",
            "N - File #6: CON (0/0 bytes)",
            "N - File #7: COM1 (0/0 bytes)",
            "N - File #8: folder (0/0 bytes)",
            "N - File #9: ro.log (0/0 bytes)",
            // Windows folds ".." before looking at the disk: the missing
            // folder on the way does not matter, unlike on Linux.
            "D - File #10: .\\sub\\..\\less.log (3/2 bytes)",
        }));
    EXPECT_FALSE(fs::exists(dir / "greater.log"));
    EXPECT_FALSE(fs::exists(dir / "less.log"));
    EXPECT_EQ(readFile(dir / "equal.log"), "01234");
    EXPECT_EQ(readFile(dir / "ro.log"), "0123456789");
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings) << "every F key written back as it stood";
    SetFileAttributesA((dir / "ro.log").string().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST_F(WindowsProgramTest, DatedDefinitionsProbeTheDailyLogOfDaysAgo)
{
    expectDatedDefinitionsProbeTheDailyLogOfDaysAgo(localToday());
}

// The share modes another program may open a log with: none of them lets
// the file be deleted, whatever its size.
TEST_F(WindowsProgramTest, FileHeldByAnotherProcessIsNeverDeleted)
{
    for (const char* share : {"-", "r", "rw", "rwd"}) {
        SCOPED_TRACE(share);
        fs::remove(dir / "VARNEL.LOG");
        writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=live.log\r\nS1=0\r\n");
        writeFile(dir / "live.log", "still written");
        {
            win32::HoldingProcess service(dir / "live.log", "w", share);
            ASSERT_TRUE(service.holding());
            const ProgramResult result = runVarnel({"/A"});
            EXPECT_EQ(result.exitCode, 0);
            // Who holds it, as far as the Restart Manager tells (Wine's
            // tells nobody: then it is said to be a process).
            EXPECT_TRUE(
                result.standardError.starts_with("Varnel: " + (dir / "live.log").string() + " is held open by "))
                << result.standardError;
            EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 1);
        }
        EXPECT_EQ(reportLines(), crlfLines({"N - File #1: live.log (0/0 bytes)"}));
        EXPECT_EQ(readFile(dir / "live.log"), "still written");
    }
}

// NTFS has no call that removes a file's first blocks: the section is read
// and a held log over its limit stays whole, saying so.
TEST_F(WindowsProgramTest, HeldLogWithATrimSizeIsNotTrimmed)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=live.log\r\nS1=5\r\n[Trim]\r\nT1=2\r\n");
    writeFile(dir / "live.log", "still\nwritten\n");
    {
        win32::HoldingProcess service(dir / "live.log", "w", "rw");
        ASSERT_TRUE(service.holding());
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.standardError.starts_with("Varnel: " + (dir / "live.log").string()
            + " is not trimmed: Windows cannot remove the first blocks of a file in place"))
            << result.standardError;
    }
    EXPECT_EQ(reportLines(), crlfLines({"N - File #1: live.log (0/5 bytes)"}));
    EXPECT_EQ(readFile(dir / "live.log"), "still\nwritten\n");
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=live.log\r\nS1=5\r\n[Trim]\r\nT1=2\r\n");
}

TEST_F(WindowsProgramTest, EachStartAppendsCreatesOrRestartsItsBlock)
{
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=0\r\n[Log]\r\nS=250\r\n");
    runAutomatic();
    const std::string created = crlfLines({maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG", separator});
    EXPECT_EQ(maskedLog(), created);
    runAutomatic();
    const std::string appended = crlfLines({maskedHeader, separator, separator});
    EXPECT_EQ(maskedLog(), created + appended);
    runAutomatic(); // 382 bytes now, over the limit: started afresh
    EXPECT_EQ(maskedLog(),
        crlfLines({maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG (size limit: 250 bytes)", separator}));
}

TEST_F(WindowsProgramTest, RunLogHeldByAnotherProcessIsLeftAloneAndThePassRuns)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=a.log\r\nS1=0\r\n");
    writeFile(dir / "a.log", "x");
    writeFile(dir / "VARNEL.LOG", "earlier\r\n");
    {
        win32::HoldingProcess viewer(dir / "VARNEL.LOG", "r", "rw");
        ASSERT_TRUE(viewer.holding());
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(result.standardError.starts_with("Varnel: no run log at this start: ")) << result.standardError;
        EXPECT_TRUE(result.standardError.ends_with(" held open by another program\r\n"
                                                   "Varnel: not in the run log: D - File #1: a.log (1/0 bytes)\r\n"))
            << result.standardError;
    }
    EXPECT_EQ(readFile(dir / "VARNEL.LOG"), "earlier\r\n");
    EXPECT_FALSE(fs::exists(dir / "a.log")) << "the pass still ran";
}

// An existing file named by an absolute long path is probed under its 8.3
// form; it is measured and deleted through that form, and the report shows
// the configured name.
TEST_F(WindowsProgramTest, LongNameIsProbedAndDeletedUnderItsShortForm)
{
    fs::create_directory(dir / "Long Folder Name");
    const fs::path file = dir / "Long Folder Name" / "a rather long file name.log";
    writeFile(file, "0123456789");
    char shortForm[MAX_PATH] = {};
    ASSERT_GT(GetShortPathNameA(file.string().c_str(), shortForm, MAX_PATH), 0u);
    ASSERT_NE(std::string(shortForm), file.string()) << "the file system gives no short names";
    const std::string name = file.string();
    ASSERT_LE(name.size(), 100u) << name;
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=" + name + "\r\nS1=5\r\n");

    runAutomatic();
    std::string line = ("D - File #1: " + name + " (10/5 bytes)").substr(0, 80);
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(reportLines(), crlfLines({line}));
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(WindowsProgramTest, InstancesStartedAtOneMomentEachWriteTheirWholeBlock)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=a.log\r\nS1=100\r\n");
    writeFile(dir / "a.log", "x");
    const std::string block = crlfLines({maskedHeader, separator, "O - File #1: a.log (1/100 bytes)", separator});
    const std::string first = crlfLines(
        {maskedHeader, separator, "C - Logfile: .\\VARNEL.LOG", "O - File #1: a.log (1/100 bytes)", separator});
    // Sixty rounds: a lost block in one round of twenty would show.
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        fs::remove(dir / "VARNEL.LOG");
        const std::vector<ProgramResult> results
            = runTogether(4, {varnelProgram().string(), "/A"}, dir.path(), noDisplay);
        for (const ProgramResult& result : results) {
            EXPECT_EQ(result.exitCode, 0);
            EXPECT_EQ(result.standardError, "");
        }
        ASSERT_EQ(maskedLog(), first + block + block + block);
    }
}

// Windows hands the program its command line as typed; a program path in
// quotation marks holding blanks is skipped whole, so the switch after it counts.
TEST_F(WindowsProgramTest, SwitchAfterAQuotedProgramPathWithBlanks)
{
    fs::create_directory(dir / "My Tools");
    fs::copy_file(varnelProgram(), dir / "My Tools" / "varnel.exe");
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=a.log\r\nS1=0\r\n");
    writeFile(dir / "a.log", "x");
    struct Row {
        const char* name;
        std::string parameter;
        bool deleted;
        bool window;
    };
    const Row rows[] = {
        {"automatic", "/A", true, false},
        {"test switch", "/t", false, true},
        {"no switch", "/Ax", true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(dir / "a.log", "x");
        const ProgramResult result
            = runProgram({(dir / "My Tools" / "varnel.exe").string(), row.parameter}, dir.path(), noDisplay);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(fs::exists(dir / "a.log"), !row.deleted);
        EXPECT_EQ(result.standardError.starts_with(noWindowLine), row.window) << result.standardError;
    }
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Files]\r\nF1=a.log\r\nS1=0\r\n")
        << "nothing written back without a window";
}

TEST_F(WindowsProgramTest, ReadOnlySettingsFileIsNeverWritten)
{
    const std::string settings = "[Files]\r\nF1 = a.log \r\n";
    writeFile(dir / "VARNEL.INI", settings);
    SetFileAttributesA((dir / "VARNEL.INI").string().c_str(), FILE_ATTRIBUTE_READONLY);
    runAutomatic();
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
    SetFileAttributesA((dir / "VARNEL.INI").string().c_str(), FILE_ATTRIBUTE_NORMAL);
    writeFile(dir / "VARNEL.INI", "[Number]\r\nNumber=1\r\n");
    runAutomatic();
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), "[Number]\r\nNumber=1\r\n[Files]\r\nF1=\r\n") << "writable again";
}

// Where nobody can answer a box or see a window, none is waited for: the
// refusal is said on standard error, and a start without /A runs the pass
// and ends, as on a machine without a display.
TEST_F(WindowsProgramTest, NobodyToAnswerTheWindowShowsNone)
{
    writeFile(dir / "a.log", "0123456789");
    struct Row {
        const char* name;
        bool invisibleStation;
        std::string args;
        std::string settings;
        std::string errorStart;
        bool passRuns;
    };
    const std::string refusal = "Invalid number of files to check! (max. 15)\r\n";
    const Row rows[] = {
        {"refusal without a display", false, "/A", "[Number]\r\nNumber=16\r\n", refusal, false},
        {"refusal without a display, no switch", false, "", "[Number]\r\nNumber=16\r\n", refusal, false},
        {"refusal in an invisible station", true, "/A", "[Number]\r\nNumber=16\r\n", refusal, false},
        {"window in an invisible station", true, "", "[Files]\r\nF1=a.log\r\nS1=100\r\n",
            std::string(noWindowLine) + "nobody can see this window station", true},
        {"automatic run in an invisible station", true, "/A", "[Files]\r\nF1=a.log\r\nS1=100\r\n", "", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove(dir / "VARNEL.LOG");
        writeFile(dir / "VARNEL.INI", row.settings);
        const ProgramResult result = row.invisibleStation
            ? runInInvisibleStation(dir.path(), row.args)
            : runVarnel(row.args.empty() ? std::vector<std::string>{} : std::vector<std::string>{row.args});
        EXPECT_EQ(result.exitCode, 0) << "ended by itself";
        if (row.errorStart.empty()) {
            EXPECT_EQ(result.standardError, "");
        } else {
            EXPECT_TRUE(result.standardError.starts_with(row.errorStart)) << result.standardError;
        }
        EXPECT_EQ(fs::exists(dir / "VARNEL.LOG"), row.passRuns);
        if (row.passRuns) {
            EXPECT_EQ(reportLines(), crlfLines({"O - File #1: a.log (10/100 bytes)"}));
        }
        EXPECT_EQ(readFile(dir / "VARNEL.INI"), row.settings) << "nothing written back";
    }
}

// The 32-bit program on 64-bit Windows: System32 is shown to it as SysWOW64
// except for a few folders such as LogFiles. A log in LogFiles is deleted;
// one in a redirected folder is "N", and standard error says why.
TEST_F(WindowsProgramTest, ThirtyTwoBitProgramSaysWhySystem32HidesAFile)
{
    BOOL wow64 = FALSE;
    if (!IsWow64Process(GetCurrentProcess(), &wow64) || !wow64)
        GTEST_SKIP() << "only a 32-bit program on 64-bit Windows sees System32 redirected";
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, sizeof windows);
    char system[MAX_PATH];
    GetSystemDirectoryA(system, sizeof system);
    const std::string name = "varnel-wow64-" + std::to_string(GetCurrentProcessId()) + ".log";
    const fs::path native = fs::path(windows) / "Sysnative" / name;
    const fs::path logFiles = fs::path(windows) / "System32" / "LogFiles";
    fs::create_directories(logFiles);
    writeFile(native, "0123456789");
    writeFile(logFiles / name, "0123456789");
    const std::string hidden = std::string(windows) + "\\System32\\" + name;
    const std::string kept = std::string(windows) + "\\System32\\LogFiles\\" + name;
    writeFile(dir / "VARNEL.INI",
        "[Number]\r\nNumber=2\r\n[Files]\r\nF1=" + hidden + "\r\nS1=1\r\nF2=" + kept + "\r\nS2=1\r\n");

    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(reportLines(),
        crlfLines({"N - File #1: " + hidden + " (0/1 bytes)", "D - File #2: " + kept + " (10/1 bytes)"}));
    EXPECT_EQ(result.standardError,
        "Varnel: " + hidden + " is there for 64-bit programs only: Windows shows this 32-bit program " + system
            + " redirected to SysWOW64; use the 64-bit varnel.exe\r\n");
    EXPECT_EQ(readFile(native), "0123456789") << "the hidden file is never touched";
    EXPECT_FALSE(fs::exists(logFiles / name));
    fs::remove(native);
}

// With /E the exit code, which Task Scheduler shows as the last result,
// tells what kept the run from its job; without it, 0 as ever.
TEST_F(WindowsProgramTest, ExitStatusTellsTheScheduler)
{
    fs::create_directory(dir / "folder");
    writeFile(dir / "a.log", "0123456789");
    struct Row {
        const char* name;
        std::string settings; // none written when empty
        int status;
    };
    const Row rows[] = {
        {"handled", "[Files]\r\nF1=a.log\r\nS1=100\r\n", 0},
        {"a folder reported N", "[Files]\r\nF1=folder\r\n", 1},
        {"refused", "[Number]\r\nNumber=16\r\n", 1},
        {"no run log", "[Files]\r\nF1=a.log\r\nS1=100\r\n[Log]\r\nL=missing\\VARNEL.LOG\r\n", 2},
        {"no settings", "", 3},
    };
    for (const Row& row : rows) {
        for (const char* exitStatus : {"/E", "/e", "--exit-status", ""}) {
            SCOPED_TRACE(std::string(row.name) + " with '" + exitStatus + "'");
            fs::remove(dir / "VARNEL.INI");
            if (!row.settings.empty())
                writeFile(dir / "VARNEL.INI", row.settings);
            const ProgramResult result
                = runVarnel(*exitStatus ? std::vector<std::string>{"/A", exitStatus} : std::vector<std::string>{"/A"});
            EXPECT_EQ(result.exitCode, *exitStatus ? row.status : 0) << result.standardError;
        }
    }
}

TEST_F(WindowsProgramTest, SettingsCheckAndATestRunThatPrints)
{
    const std::string ini = dir.path().string() + "\\VARNEL.INI";
    const std::string settings = "[Files]\r\nF1=a.log\r\nSise1=10\r\n";
    writeFile(dir / "VARNEL.INI", settings);
    writeFile(dir / "a.log", "0123456789");
    const ProgramResult check = runVarnel({"/check"});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.standardOutput,
        "Varnel: " + ini
            + ": Sise1 in [Files] is no key Varnel knows; did you mean S1?\r\n"
              "Varnel: "
            + ini
            + ": definition 1 (F1=a.log) has no size limit (S1 reads 0): every non-empty file is "
              "deleted\r\n");
    EXPECT_EQ(readFile(dir / "VARNEL.INI"), settings);
    EXPECT_FALSE(fs::exists(dir / "VARNEL.LOG"));
    // A test run where no window can be shown prints its block.
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=a.log\r\nS1=3\r\n");
    const ProgramResult dry = runVarnel({"/T"});
    EXPECT_EQ(dry.exitCode, 0);
    EXPECT_EQ(dry.standardOutput, readFile(dir / "VARNEL.LOG"));
    EXPECT_NE(dry.standardOutput.find("\r\n  - File #1: a.log (10/3 bytes)\r\n"), std::string::npos)
        << dry.standardOutput;
    EXPECT_EQ(readFile(dir / "a.log"), "0123456789");
}

// The metrics file, read back as windows_exporter's textfile collector reads it.
TEST_F(WindowsProgramTest, MetricsFileIsWrittenWhole)
{
    fs::create_directory(dir / "textfile");
    writeFile(dir / "VARNEL.INI",
        "[Number]\r\nNumber=2\r\n[Files]\r\nF1=a.log\r\nS1=3\r\nF2=b.log\r\nS2=100\r\n"
        "[Report]\r\nMetrics=textfile\\varnel.prom\r\n");
    writeFile(dir / "a.log", "0123456789");
    writeFile(dir / "b.log", "b");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        writeFile(dir / "a.log", "0123456789");
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError, "");
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir / "textfile"))
            names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"varnel.prom"}) << "replaced, no temporary left";
        const std::string text = readFile(dir / "textfile" / "varnel.prom");
        for (const char* line : {"\nvarnel_last_run_success 1\n", "\nvarnel_last_run_deleted_files 1\n",
                 "\nvarnel_last_run_freed_bytes 10\n",
                 "\nvarnel_definition_size_bytes{definition=\"1\",name=\"a.log\",letter=\"D\"} 10\n",
                 "\nvarnel_definition_limit_bytes{definition=\"2\",name=\"b.log\",letter=\"O\"} 100\n"}) {
            EXPECT_NE(text.find(line), std::string::npos) << line << text;
        }
        EXPECT_EQ(text.find('\r'), std::string::npos) << "the format's own line ends";
    }
}

// Each kind of line has its event ID, and each ID's text is the line itself:
// the Event Viewer shows it from the program's message table.
TEST(WindowsEventMessages, TheProgramHoldsTheTextOfEachKindOfEvent)
{
    const HMODULE program = LoadLibraryExA(
        varnelProgram().string().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(program, nullptr);
    const char* line = "Invalid number of files to check! (max. 15)";
    for (const platform::LineKindEntry& entry : platform::lineKinds) {
        SCOPED_TRACE(entry.eventIdentifier);
        DWORD_PTR arguments[] = {reinterpret_cast<DWORD_PTR>(line)};
        char text[256] = {};
        const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_ARGUMENT_ARRAY, program,
            entry.eventIdentifier, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), text, sizeof text,
            reinterpret_cast<va_list*>(arguments));
        EXPECT_EQ(std::string(text, length), std::string(line) + "\r\n");
    }
    FreeLibrary(program);
}

} // namespace
} // namespace varnel::test
