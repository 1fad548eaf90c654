// Held logs trimmed by the real program on a real ext4 file system while
// real writers append to them: every line a writer wrote after the first
// whole line is kept, in order, and nothing is trimmed that must not be.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <regex>
#include <sstream>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::int64_t blockSize = 4096;

bool succeeds(const std::vector<std::string>& argv, const fs::path& dir) { return runProgram(argv, dir).exitCode == 0; }

// A file system mounted for the life of the object (needs root): an ext4
// image in a file on a loop device, or a tmpfs. Unmounted lazily, so a
// writer still ending never keeps it.
class Mount {
public:
    enum class Kind { ext4, tmpfs };

    Mount(const fs::path& dir, Kind kind) : m_point(dir / (kind == Kind::ext4 ? "ext4" : "tmpfs"))
    {
        fs::create_directory(m_point);
        if (kind == Kind::tmpfs) {
            m_mounted = succeeds({"mount", "-t", "tmpfs", "-o", "size=32m", "tmpfs", m_point.string()}, dir);
            return;
        }
        const fs::path image = dir / "ext4.img";
        m_mounted = succeeds({"truncate", "-s", "256M", image.string()}, dir)
            && succeeds({"mkfs.ext4", "-q", "-F", "-b", std::to_string(blockSize), image.string()}, dir)
            && succeeds({"mount", "-o", "loop", image.string(), m_point.string()}, dir);
    }
    ~Mount()
    {
        if (m_mounted)
            (void)runProgram({"umount", "-l", m_point.string()}, m_point.parent_path());
    }
    Mount(const Mount&) = delete;
    Mount& operator=(const Mount&) = delete;

    bool mounted() const { return m_mounted; }
    fs::path operator/(const std::string& name) const { return m_point / name; }

private:
    fs::path m_point;
    bool m_mounted = false;
};

std::string trimSettings(const fs::path& log, std::int64_t limit, std::int64_t keep)
{
    return "[Number]\r\nNumber=1\r\n[Files]\r\nF1=" + log.string() + "\r\nS1=" + std::to_string(limit)
        + "\r\n[Trim]\r\nT1=" + std::to_string(keep) + "\r\n";
}

// The first `length` bytes of a file that may grow meanwhile.
std::string readPrefix(const fs::path& path, std::int64_t length)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(length));
    bytes.resize(static_cast<std::size_t>(file.gcount()));
    return bytes;
}

std::int64_t fileSize(const fs::path& path) { return static_cast<std::int64_t>(fs::file_size(path)); }

const std::string markerText = "[varnel: older lines trimmed]";

// The head of a trimmed log: the whole marker text, then a blank and
// dashes where it covers more.
bool isMarkerLine(const std::string& line)
{
    return line == markerText
        || (line.starts_with(markerText + " ")
            && line.find_first_not_of('-', markerText.size() + 1) == std::string::npos);
}

// Whether `content` begins with a whole line: the marker, or a line of the
// form "w<writer> <number>" (every piece of one that a cut leaves is a tail,
// which never begins with "w").
bool beginsWithWholeLine(std::string_view content)
{
    return content.empty() || content.starts_with('w') || content.starts_with(markerText);
}

// `count` numbered lines of one writer, each ended by `lineEnd`.
std::string numberedContent(int count, const std::string& lineEnd = "\n", int from = 0)
{
    std::string content;
    for (int i = from; i < from + count; ++i)
        content += "w1 " + std::to_string(i) + lineEnd;
    return content;
}

// The complete lines of `content` (an unterminated last one is a line being
// written); the marker, when it opens the file, is counted apart.
struct LogLines {
    std::vector<std::string> lines;
    bool markerAtHead = false;
};

LogLines completeLines(const std::string& content)
{
    LogLines result;
    std::size_t at = 0;
    for (std::size_t end; (end = content.find('\n', at)) != std::string::npos; at = end + 1)
        result.lines.push_back(content.substr(at, end - at));
    if (!result.lines.empty() && isMarkerLine(result.lines.front())) {
        result.markerAtHead = true;
        result.lines.erase(result.lines.begin());
    }
    return result;
}

// The writer and the number of a line "w<writer> <number>"; nullopt for
// any other line, a torn one among them.
std::optional<std::pair<long, long>> numberedLine(const std::string& text)
{
    const std::size_t blank = text.find(' ');
    const auto digitsOnly = [](std::string_view part) {
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (text.empty() || text[0] != 'w' || blank == std::string::npos
        || !digitsOnly(std::string_view(text).substr(1, blank - 1))
        || !digitsOnly(std::string_view(text).substr(blank + 1)))
        return std::nullopt;
    return std::pair{std::stol(text.substr(1, blank - 1)), std::stol(text.substr(blank + 1))};
}

// Checks that every line is "w<writer> <number>" and each writer's numbers
// run on by one; gives the lines seen.
std::size_t expectConsecutivePerWriter(const std::vector<std::string>& lines)
{
    std::map<long, long> last;
    for (const std::string& text : lines) {
        const auto line = numberedLine(text);
        if (!line) {
            ADD_FAILURE() << "a torn or foreign line: \"" << text << "\"";
            return 0;
        }
        const auto [writer, number] = *line;
        if (last.contains(writer) && number != last[writer] + 1) {
            ADD_FAILURE() << "writer " << writer << " went from " << last[writer] << " to " << number;
            return 0;
        }
        last[writer] = number;
    }
    return lines.size();
}

// Writers appending numbered lines to a file in a tight loop, each with its
// own O_APPEND descriptor and one write per line.
class Writers {
public:
    Writers(const fs::path& log, int count)
    {
        for (int k = 1; k <= count; ++k) {
            const std::string loop
                = "i=0; while :; do echo \"w" + std::to_string(k) + " $i\"; i=$((i+1)); done >>'" + log.string() + "'";
            m_processes.push_back(
                std::make_unique<BackgroundProcess>(std::vector<std::string>{"sh", "-c", loop}, log.parent_path()));
        }
    }

    // Returns once every writer has stopped: kill() only sends the signal,
    // and a writer may still finish the line it is writing.
    void pause()
    {
        signalAll(SIGSTOP);
        for (const auto& process : m_processes)
            waitUntilStopped(process->pid());
    }
    void resume() { signalAll(SIGCONT); }

private:
    static void waitUntilStopped(pid_t pid)
    {
        const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in(stat);
            std::string line;
            std::getline(in, line);
            // The state follows the command, which is in parentheses.
            const auto close = line.rfind(')');
            if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] == 'T')
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    void signalAll(int signal)
    {
        for (const auto& process : m_processes)
            kill(process->pid(), signal);
    }

    std::vector<std::unique_ptr<BackgroundProcess>> m_processes;
};

class TrimTest : public ProgramTest {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting a file system needs root";
        ext4 = std::make_unique<Mount>(dir.path(), Mount::Kind::ext4);
        if (!ext4->mounted())
            GTEST_SKIP() << "no ext4 file system could be made and mounted here";
    }

    // Waits until the file has grown past `size`.
    static void waitForSize(const fs::path& path, std::int64_t size)
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while ((!fs::exists(path) || fileSize(path) <= size) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
    }

    // One automatic run expected to trim definition 1; gives the size its
    // report line shows.
    std::int64_t runTrimming(std::int64_t limit)
    {
        const ProgramResult result = runVarnel({"/A"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.standardError, "");
        static const std::regex report(R"(T - File #1: .* \((\d+)/(\d+) bytes\)\r\n)");
        const std::string lines = reportLines();
        std::smatch match;
        if (!std::regex_match(lines, match, report)) {
            ADD_FAILURE() << lines;
            return 0;
        }
        EXPECT_EQ(std::stoll(match[2]), limit);
        EXPECT_GT(std::stoll(match[1]), limit);
        return std::stoll(match[1]);
    }

    std::unique_ptr<Mount> ext4;
};

TEST_F(TrimTest, AppendingWritersLoseNoLineThroughManyTrims)
{
    constexpr std::int64_t limit = 256 * 1024;
    constexpr std::int64_t keep = 64 * 1024;
    constexpr int rounds = 40;
    for (const int writerCount : {1, 3}) {
        SCOPED_TRACE(std::to_string(writerCount) + " writers");
        const fs::path log = *ext4 / ("live-" + std::to_string(writerCount) + ".log");
        writeFile(dir / "VARNEL.INI", trimSettings(log, limit, keep));
        Writers writers(log, writerCount);
        std::size_t linesChecked = 0;
        for (int round = 0; round < rounds && !HasFailure(); ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            waitForSize(log, limit);
            // Every other round the writers stand still, so the size left
            // can be held to its bounds exactly.
            const bool still = round % 2 == 1;
            if (still)
                writers.pause();
            fs::remove(dir / "VARNEL.LOG");
            const std::int64_t before = runTrimming(limit);
            if (still) {
                EXPECT_EQ(before, fileSize(log) + (before - keep) / blockSize * blockSize);
                EXPECT_GE(fileSize(log), keep);
                EXPECT_LT(fileSize(log), keep + blockSize);
            }
            // Only what was there right after the trim: the writers go on.
            const std::int64_t after = fileSize(log);
            ASSERT_LT(after, 16 * limit) << "the trims do not keep the log small";
            const LogLines seen = completeLines(readPrefix(log, after));
            linesChecked += expectConsecutivePerWriter(seen.lines);
            if (still)
                writers.resume();
        }
        EXPECT_GT(linesChecked, static_cast<std::size_t>(rounds) * 1000);
        RecordProperty("lines_checked_" + std::to_string(writerCount) + "_writers", std::to_string(linesChecked));
    }
}

TEST_F(TrimTest, ReadOnlyHoldersDoNotStopATrimAndAFileNobodyHoldsIsTrimmedToo)
{
    const fs::path log = *ext4 / "app.log";
    std::string content;
    for (int i = 0; i < 20000; ++i)
        content += "w1 " + std::to_string(i) + "\n";
    writeFile(dir / "VARNEL.INI", trimSettings(log, 100000, 30000));
    writeFile(log, content);
    {
        const HoldingProcess follower(log, O_RDONLY); // as a `tail -f`
        ASSERT_TRUE(follower.holding());
        const HoldingProcess writer(log, O_WRONLY | O_APPEND);
        ASSERT_TRUE(writer.holding());
        EXPECT_EQ(runTrimming(100000), static_cast<std::int64_t>(content.size()));
        const std::string left = readFile(log);
        const std::int64_t removed = (static_cast<std::int64_t>(content.size()) - 30000) / blockSize * blockSize;
        ASSERT_EQ(left.size(), content.size() - static_cast<std::size_t>(removed));
        // The same bytes as before but for the piece of a line at the head.
        const std::size_t head = left.find('\n') + 1;
        EXPECT_EQ(left.substr(head), content.substr(static_cast<std::size_t>(removed) + head));
        EXPECT_TRUE(completeLines(left).markerAtHead) << left.substr(0, head);
        EXPECT_GT(expectConsecutivePerWriter(completeLines(left).lines), 0u);
    }
    // Nobody holds it now: trimmed all the same, as the size to keep asks;
    // its writer opens it only to write a line.
    writeFile(log, content);
    fs::remove(dir / "VARNEL.LOG");
    EXPECT_EQ(runTrimming(100000), static_cast<std::int64_t>(content.size()));
    const std::string left = readFile(log);
    EXPECT_GE(left.size(), 30000u);
    EXPECT_LT(left.size(), 30000u + blockSize);
    EXPECT_TRUE(completeLines(left).markerAtHead) << left.substr(0, 80);
    EXPECT_GT(expectConsecutivePerWriter(completeLines(left).lines), 0u);
    // Without a size to keep it is deleted, as every oversized file is.
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=" + log.string() + "\r\nS1=100000\r\n");
    writeFile(log, content);
    fs::remove(dir / "VARNEL.LOG");
    runAutomatic();
    EXPECT_EQ(reportLines(),
        crlfLines({"D - File #1: " + log.string() + " (" + std::to_string(content.size()) + "/100000 bytes)"}));
    EXPECT_FALSE(fs::exists(log));
}

// A second process holding a file open with the given flags and, when
// asked, mapping it into its memory, until the object goes away.
class MappingHolder {
public:
    MappingHolder(const fs::path& file, int openFlags, bool map)
    {
        int ready[2];
        if (pipe(ready) != 0 || pipe(m_release) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            close(m_release[1]);
            const int fd = open(file.c_str(), openFlags);
            const bool mapped = !map || (fd >= 0 && mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0) != MAP_FAILED);
            const char state = fd >= 0 && mapped ? 'y' : 'n';
            if (write(ready[1], &state, 1) != 1)
                _exit(1);
            char ignored;
            while (read(m_release[0], &ignored, 1) > 0) { }
            _exit(0);
        }
        close(ready[1]);
        close(m_release[0]);
        char state = 'n';
        m_holding = m_pid > 0 && read(ready[0], &state, 1) == 1 && state == 'y';
        close(ready[0]);
    }
    ~MappingHolder()
    {
        close(m_release[1]);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    MappingHolder(const MappingHolder&) = delete;
    MappingHolder& operator=(const MappingHolder&) = delete;

    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_release[2] = {-1, -1};
    bool m_holding = false;
};

TEST_F(TrimTest, WhatATrimWouldHarmOrCannotDoLeavesTheFileAndSaysWhy)
{
    Mount tmpfs(dir.path(), Mount::Kind::tmpfs);
    enum class Attribute { none, appendOnly, readOnly };
    struct Row {
        const char* name;
        bool onTmpfs;
        int openFlags;
        bool map;
        Attribute attribute;
        const char* reason;
    };
    const Row rows[] = {
        {"a writer without O_APPEND", false, O_WRONLY, false, Attribute::none, "writes to it without O_APPEND"},
        {"a reader and writer without O_APPEND", false, O_RDWR, false, Attribute::none,
            "writes to it without O_APPEND"},
        {"a mapping", false, O_RDONLY, true, Attribute::none, "maps it into memory"},
        {"a tmpfs file", true, O_WRONLY | O_APPEND, false, Attribute::none,
            "the file system cannot remove a file's first blocks in place"},
        {"an append-only file", false, O_WRONLY | O_APPEND, false, Attribute::appendOnly,
            "the file is append-only (chattr +a)"},
        {"a read-only file", false, O_WRONLY | O_APPEND, false, Attribute::readOnly, "the file is read-only"},
    };
    const std::string content = numberedContent(5000);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.onTmpfs && !tmpfs.mounted())
            continue;
        const fs::path log = row.onTmpfs ? tmpfs / "app.log" : *ext4 / "app.log";
        writeFile(log, content);
        writeFile(dir / "VARNEL.INI", trimSettings(log, 20000, 8000));
        fs::remove(dir / "VARNEL.LOG");
        ProgramResult result;
        {
            // Opened before the attribute is set: root's open of a read-only
            // file succeeds, an append-only one opens only for appending.
            const MappingHolder holder(log, row.openFlags, row.map);
            ASSERT_TRUE(holder.holding());
            if (row.attribute == Attribute::appendOnly) {
                ASSERT_TRUE(succeeds({"chattr", "+a", log.string()}, dir.path()));
            }
            if (row.attribute == Attribute::readOnly)
                fs::permissions(log, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
            result = runVarnel({"/A"});
        }
        if (row.attribute == Attribute::appendOnly) {
            EXPECT_TRUE(succeeds({"chattr", "-a", log.string()}, dir.path()));
        }
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(reportLines(), crlfLines({"N - File #1: " + log.string() + " (0/20000 bytes)"}));
        // The reason, then who holds it, named by the process that opened it.
        const std::string notTrimmed = "Varnel: " + log.string() + " is not trimmed: ";
        const std::string held = "Varnel: " + log.string() + " is held open by PID ";
        EXPECT_TRUE(result.standardError.starts_with(notTrimmed)) << result.standardError;
        EXPECT_NE(result.standardError.find(row.reason), std::string::npos) << result.standardError;
        EXPECT_NE(result.standardError.find("\n" + held), std::string::npos) << result.standardError;
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), 2);
        EXPECT_EQ(readFile(log), content);
        fs::remove(log);
    }
}

// A port on the loopback address that nobody listens on just now.
int freeLoopbackPort()
{
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

// The request numbers of an nginx access log's whole lines ("GET /r/<n> ").
std::vector<long> requestNumbers(const std::vector<std::string>& lines)
{
    std::vector<long> numbers;
    for (const std::string& line : lines) {
        const std::size_t at = line.find("\"GET /r/");
        const std::size_t end = at == std::string::npos ? at : line.find(' ', at + 8);
        if (end == std::string::npos) {
            ADD_FAILURE() << "a torn or foreign line: \"" << line << "\"";
            return {};
        }
        numbers.push_back(std::stol(line.substr(at + 8, end - at - 8)));
    }
    return numbers;
}

TEST_F(TrimTest, NginxAccessLogKeepsEveryRequestInOrder)
{
    if (!fs::exists("/usr/sbin/nginx"))
        GTEST_SKIP() << "nginx is not installed";
    const int port = freeLoopbackPort();
    ASSERT_NE(port, 0);
    const fs::path log = *ext4 / "access.log";
    fs::create_directory(dir / "nginx");
    writeFile(dir / "nginx" / "nginx.conf",
        "daemon off;\nmaster_process on;\nworker_processes 2;\npid " + (dir / "nginx" / "nginx.pid").string()
            + ";\nerror_log " + (dir / "nginx" / "error.log").string()
            + ";\nevents { worker_connections 64; }\nhttp {\n  access_log " + log.string()
            + ";\n  client_body_temp_path " + (dir / "nginx").string() + ";\n  proxy_temp_path "
            + (dir / "nginx").string() + ";\n  fastcgi_temp_path " + (dir / "nginx").string() + ";\n  uwsgi_temp_path "
            + (dir / "nginx").string() + ";\n  scgi_temp_path " + (dir / "nginx").string()
            + ";\n  server { listen 127.0.0.1:" + std::to_string(port) + "; location / { return 204; } }\n}\n");
    BackgroundProcess nginx({"/usr/sbin/nginx", "-p", (dir / "nginx").string(), "-c",
                                (dir / "nginx" / "nginx.conf").string(), "-e", (dir / "nginx" / "error.log").string()},
        dir.path());
    const std::string base = "http://127.0.0.1:" + std::to_string(port) + "/r/";
    bool up = false;
    for (int tries = 0; tries < 200 && !up; ++tries) {
        up = runProgram({"curl", "-s", "-o", "/dev/null", base + "0"}, dir.path()).exitCode == 0;
        if (!up)
            std::this_thread::sleep_for(25ms);
    }
    ASSERT_TRUE(up) << readFile(dir / "nginx" / "error.log");
    constexpr std::int64_t limit = 64 * 1024;
    writeFile(dir / "VARNEL.INI", trimSettings(log, limit, 16 * 1024));
    constexpr int rounds = 6;
    constexpr int requestsPerRound = 2000;
    int trims = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string range = "[" + std::to_string(round * requestsPerRound + 1) + "-"
            + std::to_string((round + 1) * requestsPerRound) + "]";
        BackgroundProcess client({"curl", "-s", "-o", "/dev/null", base + range}, dir.path());
        std::optional<int> ended;
        while (!(ended = client.waitForExit(0.01)) && !HasFailure()) {
            if (fileSize(log) <= limit)
                continue;
            fs::remove(dir / "VARNEL.LOG");
            runTrimming(limit);
            ++trims;
            const std::vector<long> numbers = requestNumbers(completeLines(readPrefix(log, fileSize(log))).lines);
            for (std::size_t i = 1; i < numbers.size(); ++i)
                ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "after request " << numbers[i - 1];
        }
        ASSERT_EQ(ended, 0);
    }
    // Every request's line is there after the first whole line, the last
    // one last.
    const std::vector<long> numbers = requestNumbers(completeLines(readFile(log)).lines);
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), rounds * requestsPerRound);
    for (std::size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1);
    EXPECT_GE(trims, rounds);
    RecordProperty("nginx_trims", std::to_string(trims));
    RecordProperty("nginx_lines_kept", std::to_string(numbers.size()));
}

// Where trimming is not asked for, a held log stays whole and only its
// holders are named: a test run, a size to keep that is not below the
// limit, no Trim section.
TEST_F(TrimTest, HeldLogIsLeftWholeWhereNoTrimIsAskedFor)
{
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += "w1 " + std::to_string(i) + "\n";
    struct Row {
        const char* name;
        std::string settings;
        std::vector<std::string> args;
    };
    const fs::path log = *ext4 / "app.log";
    const Row rows[] = {
        {"a test run", trimSettings(log, 20000, 8000), {"/T"}},
        {"keep not below the limit", trimSettings(log, 20000, 20000), {"/A"}},
        {"no Trim section", "[Files]\r\nF1=" + log.string() + "\r\nS1=20000\r\n", {"/A"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(log, content);
        writeFile(dir / "VARNEL.INI", row.settings);
        fs::remove(dir / "VARNEL.LOG");
        ProgramResult result;
        {
            const HoldingProcess writer(log, O_WRONLY | O_APPEND);
            ASSERT_TRUE(writer.holding());
            result = runVarnel(row.args);
        }
        EXPECT_EQ(result.exitCode, 0);
        // The test run goes on to its window, which finds no display here.
        EXPECT_TRUE(result.standardError.starts_with("Varnel: " + log.string() + " is held open by PID "))
            << result.standardError;
        EXPECT_EQ(result.standardError.find("trimmed"), std::string::npos) << result.standardError;
        EXPECT_EQ(reportLines(), crlfLines({"N - File #1: " + log.string() + " (0/20000 bytes)"}));
        EXPECT_EQ(readFile(log), content);
        const std::size_t trim = row.settings.find("[Trim]");
        if (trim != std::string::npos) {
            EXPECT_NE(readFile(dir / "VARNEL.INI").find(row.settings.substr(trim)), std::string::npos);
        }
    }
}

// Two folders whose settings name one held log (two timers firing at
// once): the log is trimmed once, to its size to keep, and each run reports
// what it saw. Without the lock on the file both trim it, and the second
// cuts into what the first kept.
TEST_F(TrimTest, TwoRunsNamingOneLogTrimItOnce)
{
    constexpr std::int64_t limit = 100000;
    constexpr std::int64_t keep = 60000; // more than half: two trims would cut below it
    const fs::path log = *ext4 / "shared.log";
    const std::string content = numberedContent(20000);
    const fs::path folders[] = {dir / "a", dir / "b"};
    for (const fs::path& folder : folders) {
        fs::create_directory(folder);
        writeFile(folder / "VARNEL.INI", trimSettings(log, limit, keep));
    }
    writeFile(log, content);
    const HoldingProcess writer(log, O_WRONLY | O_APPEND);
    ASSERT_TRUE(writer.holding());
    constexpr int rounds = 20;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        writeFile(log, content);
        for (const fs::path& folder : folders)
            fs::remove(folder / "VARNEL.LOG");
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        ProcessOptions options;
        options.extraEnv = noDisplay;
        options.startGate = gate[0];
        options.startGateWriter = gate[1];
        std::vector<std::unique_ptr<ProgramProcess>> runs;
        for (const fs::path& folder : folders)
            runs.push_back(std::make_unique<ProgramProcess>(
                std::vector<std::string>{varnelProgram().string(), "/A"}, folder, options));
        close(gate[0]);
        close(gate[1]);
        int trimmed = 0;
        for (std::size_t k = 0; k < runs.size(); ++k) {
            const ProgramResult result = runs[k]->finish(std::chrono::seconds(30));
            EXPECT_EQ(result.exitCode, 0) << result.standardError;
            const std::string runLog = readFile(folders[k] / "VARNEL.LOG");
            if (runLog.find("T - File #1: " + log.string() + " (" + std::to_string(content.size()) + "/")
                != std::string::npos)
                ++trimmed;
            else
                // The other found it trimmed: held, and within its limit.
                EXPECT_NE(runLog.find("N - File #1: " + log.string() + " (0/100000 bytes)"), std::string::npos)
                    << runLog;
        }
        EXPECT_EQ(trimmed, 1);
        const std::string left = readFile(log);
        EXPECT_GE(static_cast<std::int64_t>(left.size()), keep);
        EXPECT_LT(static_cast<std::int64_t>(left.size()), keep + blockSize);
        EXPECT_TRUE(completeLines(left).markerAtHead) << left.substr(0, 80);
        EXPECT_GT(expectConsecutivePerWriter(completeLines(left).lines), 0u);
    }
}

// A writer that opens the log for each line (a cron job's ">>", a script's
// `echo >>`) holds it only while it writes: each run finds it unheld or held
// for a moment, and trims it either way, keeping its newest lines; none is
// lost and none refused as a writer at its own offset.
TEST_F(TrimTest, AWriterThatOpensForEachLineLosesNoLineAndIsNeverRefused)
{
    constexpr std::int64_t limit = 64 * 1024;
    constexpr std::int64_t keep = 16 * 1024;
    const fs::path log = *ext4 / "per-line.log";
    writeFile(dir / "VARNEL.INI", trimSettings(log, limit, keep));
    BackgroundProcess writer(
        {"sh", "-c", "i=0; while :; do echo \"w1 $i\" >>'" + log.string() + "'; i=$((i+1)); done"}, dir.path());
    constexpr int rounds = 30;
    std::size_t linesChecked = 0;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        waitForSize(log, limit);
        fs::remove(dir / "VARNEL.LOG");
        runTrimming(limit);
        const std::string left = readPrefix(log, fileSize(log));
        EXPECT_TRUE(beginsWithWholeLine(left)) << left.substr(0, 40);
        const LogLines seen = completeLines(left);
        linesChecked += expectConsecutivePerWriter(seen.lines);
    }
    EXPECT_GT(linesChecked, static_cast<std::size_t>(rounds) * 100);
}

// The file begins with a whole line at every moment: a reader that looks at
// its head over and over while it is trimmed never sees a piece of a line,
// as it would if the blocks went before the marker was written.
TEST_F(TrimTest, TheHeadIsAWholeLineAtEveryMoment)
{
    constexpr std::int64_t limit = 64 * 1024;
    constexpr std::int64_t keep = 16 * 1024;
    const fs::path log = *ext4 / "watched.log";
    writeFile(dir / "VARNEL.INI", trimSettings(log, limit, keep));
    writeFile(log, "");
    Writers writers(log, 1);
    std::atomic<bool> done = false;
    std::atomic<long> looks = 0;
    std::string piece;
    std::mutex pieceGuard;
    std::thread watcher([&] {
        const int fd = open(log.c_str(), O_RDONLY | O_CLOEXEC);
        char head[64];
        while (!done && fd >= 0) {
            const ssize_t got = pread(fd, head, sizeof head, 0);
            ++looks;
            if (got > 0 && !beginsWithWholeLine(std::string_view(head, static_cast<std::size_t>(got)))) {
                const std::lock_guard lock(pieceGuard);
                piece.assign(head, static_cast<std::size_t>(got));
            }
        }
        if (fd >= 0)
            close(fd);
    });
    constexpr int rounds = 60;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        waitForSize(log, limit);
        fs::remove(dir / "VARNEL.LOG");
        runTrimming(limit);
        const std::lock_guard lock(pieceGuard);
        EXPECT_EQ(piece, "") << "round " << round;
    }
    done = true;
    watcher.join();
    EXPECT_GT(looks.load(), rounds);
}

// A CR LF log keeps its CR on the marker's line wherever the cut falls: in a
// long line, in one shorter than the marker (which then covers the lines
// after it), right at a line end.
TEST_F(TrimTest, ACrLfLogKeepsItsCrOnTheMarkersLineWhereverTheCutFalls)
{
    constexpr std::int64_t limit = 40000;
    constexpr std::int64_t keep = 20000;
    const fs::path log = *ext4 / "crlf.log";
    writeFile(dir / "VARNEL.INI", trimSettings(log, limit, keep));
    // Lines of 48 bytes; a first line of `shift` bytes moves the cut through
    // every place in a line.
    const std::string line = "w1 line-of-forty-eight-bytes-padding-padding-x\r\n";
    ASSERT_EQ(line.size(), 48u);
    for (std::size_t shift = 2; shift < 2 + line.size(); shift += 5) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        std::string content = "w" + std::string(shift - 2, '-') + "\r\n";
        while (content.size() < 60000)
            content += line;
        writeFile(log, content);
        fs::remove(dir / "VARNEL.LOG");
        {
            const HoldingProcess writer(log, O_WRONLY | O_APPEND);
            ASSERT_TRUE(writer.holding());
            runTrimming(limit);
        }
        const std::string left = readFile(log);
        const std::size_t head = left.find("\r\n");
        ASSERT_NE(head, std::string::npos);
        const std::string first = left.substr(0, head);
        // A cut right after a line end leaves a whole line and no marker.
        EXPECT_TRUE(isMarkerLine(first) || left.starts_with("w1 line")) << first;
        EXPECT_EQ(left.find('\n'), head + 1);
        // Every line after it as it was, each with its CR.
        EXPECT_EQ(left.substr(head), content.substr(content.size() - left.size() + head));
        for (std::size_t at = left.find('\n'); at != std::string::npos; at = left.find('\n', at + 1))
            ASSERT_EQ(left[at - 1], '\r') << at;
    }
}

// A size to keep that does not read as it is written is never used as the
// number it would read as: the file is left whole, held or not, and one line
// says how it would read.
TEST_F(TrimTest, ASizeToKeepThatDoesNotReadAsWrittenIsRefused)
{
    const fs::path log = *ext4 / "app.log";
    const std::string content = numberedContent(5000);
    for (const std::string keep : {"10M", "16k", "16,384"}) {
        for (const bool held : {true, false}) {
            SCOPED_TRACE(keep + (held ? " held" : " unheld"));
            writeFile(log, content);
            writeFile(
                dir / "VARNEL.INI", "[Files]\r\nF1=" + log.string() + "\r\nS1=20000\r\n[Trim]\r\nT1=" + keep + "\r\n");
            fs::remove(dir / "VARNEL.LOG");
            std::optional<HoldingProcess> writer;
            if (held)
                writer.emplace(log, O_WRONLY | O_APPEND);
            const ProgramResult result = runVarnel({"/A"});
            writer.reset();
            EXPECT_EQ(result.exitCode, 0);
            const std::string reads = keep == "10M" ? "10" : "16";
            EXPECT_NE(result.standardError.find("T1=" + keep + " in [Trim] reads as " + reads
                          + "; it is not used, and the file is left whole"),
                std::string::npos)
                << result.standardError;
            EXPECT_EQ(reportLines(),
                crlfLines(
                    {held ? "N - File #1: " + log.string() + " (0/20000 bytes)"
                          : "  - File #1: " + log.string() + " (" + std::to_string(content.size()) + "/20000 bytes)"}));
            EXPECT_EQ(readFile(log), content);
        }
    }
}

// With K1=1 the oldest blocks are freed in place: the log keeps its length,
// so a reader that follows it by its offset reads on exactly where it was;
// the head reads as zeros up to the marker, and the size that counts is the
// space on disk. K1 without T1 changes nothing.
TEST_F(TrimTest, FreedInPlaceTheLogKeepsItsLengthAndEveryReadersOffset)
{
    constexpr std::int64_t limit = 100000;
    constexpr std::int64_t keep = 30000;
    const fs::path log = *ext4 / "in-place.log";
    const std::string content = numberedContent(20000);
    const auto allocated = [&] {
        struct stat status { };
        EXPECT_EQ(stat(log.c_str(), &status), 0);
        return static_cast<std::int64_t>(status.st_blocks) * 512;
    };
    writeFile(log, content);
    const HoldingProcess writer(log, O_WRONLY | O_APPEND);
    ASSERT_TRUE(writer.holding());
    // Without a size to keep the switch does nothing.
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=" + log.string() + "\r\nS1=100000\r\n[Trim]\r\nK1=1\r\n");
    ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(reportLines(), crlfLines({"N - File #1: " + log.string() + " (0/100000 bytes)"}));
    EXPECT_EQ(readFile(log), content);
    writeFile(dir / "VARNEL.INI", trimSettings(log, limit, keep) + "K1=1\r\n");
    // A reader part way through, as tail keeps its place.
    const int reader = open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    constexpr std::size_t readUpTo = 150000;
    const std::int64_t before = allocated();
    fs::remove(dir / "VARNEL.LOG");
    result = runVarnel({"/A"});
    EXPECT_EQ(result.standardError, "");
    EXPECT_EQ(
        reportLines(), crlfLines({"T - File #1: " + log.string() + " (" + std::to_string(before) + "/100000 bytes)"}));
    const std::string left = readFile(log);
    ASSERT_EQ(left.size(), content.size());
    EXPECT_LT(allocated(), keep + 2 * blockSize);
    const std::size_t removed = static_cast<std::size_t>((content.size() - keep) / blockSize * blockSize);
    EXPECT_EQ(left.find_first_not_of('\0'), removed);
    const std::string kept = left.substr(removed);
    EXPECT_TRUE(kept.starts_with(markerText)) << kept.substr(0, 60);
    const std::size_t head = kept.find('\n') + 1;
    EXPECT_EQ(kept.substr(head), content.substr(removed + head));
    char rest[64] = {};
    ASSERT_EQ(pread(reader, rest, sizeof rest, static_cast<off_t>(readUpTo)), static_cast<ssize_t>(sizeof rest));
    EXPECT_EQ(std::string(rest, sizeof rest), content.substr(readUpTo, sizeof rest));
    close(reader);
    // Within its limit on disk now, though as long as before.
    fs::remove(dir / "VARNEL.LOG");
    result = runVarnel({"/A"});
    EXPECT_EQ(reportLines(), crlfLines({"N - File #1: " + log.string() + " (0/100000 bytes)"}));
    EXPECT_EQ(readFile(log), left);
}

// Freed in place, a log nobody holds is trimmed too and keeps its length; a
// later run measures the space it takes and leaves it.
TEST_F(TrimTest, FreedInPlaceALogNobodyHoldsIsTrimmedAndThenWithinItsLimit)
{
    const fs::path log = *ext4 / "u.log";
    const std::string content = numberedContent(20000);
    writeFile(log, content);
    writeFile(dir / "VARNEL.INI", trimSettings(log, 100000, 30000) + "K1=1\r\n");
    struct stat status { };
    ASSERT_EQ(stat(log.c_str(), &status), 0);
    const std::int64_t before = static_cast<std::int64_t>(status.st_blocks) * 512;
    EXPECT_EQ(runTrimming(100000), before);
    ASSERT_EQ(stat(log.c_str(), &status), 0);
    EXPECT_EQ(static_cast<std::size_t>(status.st_size), content.size());
    const std::int64_t after = static_cast<std::int64_t>(status.st_blocks) * 512;
    EXPECT_LT(after, 30000 + 2 * blockSize);
    fs::remove(dir / "VARNEL.LOG");
    runAutomatic();
    EXPECT_EQ(
        reportLines(), crlfLines({"O - File #1: " + log.string() + " (" + std::to_string(after) + "/100000 bytes)"}));
    EXPECT_TRUE(fs::exists(log));
}

} // namespace
} // namespace varnel::test
