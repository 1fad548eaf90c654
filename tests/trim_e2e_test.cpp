// Held logs trimmed by the real program on a real ext4 file system while
// real writers append to them: every line a writer wrote after the first
// whole line is kept, in order, and nothing is trimmed that must not be.
#include "tests/support/holding_process.hpp"
#include "tests/support/run_log_e2e.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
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

// The head of a trimmed log: as much of the marker text as fits, then
// dashes (empty where the cut fell right before a line end).
bool isMarkerLine(const std::string& line)
{
    static const std::string text = "[varnel: older lines trimmed] ";
    const std::size_t textPart = std::min(line.size(), text.size());
    return line.compare(0, textPart, text, 0, textPart) == 0
        && line.find_first_not_of('-', textPart) == std::string::npos;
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

TEST_F(TrimTest, ReadOnlyHoldersDoNotStopATrimAndAFileNobodyHoldsIsDeleted)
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
    // Nobody holds it now: deleted as every oversized file is.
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
    struct Row {
        const char* name;
        bool onTmpfs;
        int openFlags;
        bool map;
        bool appendOnly; // then not even opened to see whether it is held
        const char* reason;
    };
    const Row rows[] = {
        {"a writer without O_APPEND", false, O_WRONLY, false, false, "writes to it without O_APPEND"},
        {"a reader and writer without O_APPEND", false, O_RDWR, false, false, "writes to it without O_APPEND"},
        {"a mapping", false, O_RDONLY, true, false, "maps it into memory"},
        {"a tmpfs file", true, O_WRONLY | O_APPEND, false, false,
            "the file system cannot remove a file's first blocks in place"},
        {"an append-only file", false, O_WRONLY | O_APPEND, false, true, "the file is append-only (chattr +a)"},
    };
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += "w1 " + std::to_string(i) + "\n";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.onTmpfs && !tmpfs.mounted())
            continue;
        const fs::path log = row.onTmpfs ? tmpfs / "app.log" : *ext4 / "app.log";
        writeFile(log, content);
        writeFile(dir / "VARNEL.INI", trimSettings(log, 20000, 8000));
        fs::remove(dir / "VARNEL.LOG");
        if (row.appendOnly) {
            ASSERT_TRUE(succeeds({"chattr", "+a", log.string()}, dir.path()));
        }
        ProgramResult result;
        {
            const MappingHolder holder(log, row.openFlags, row.map);
            ASSERT_TRUE(holder.holding());
            result = runVarnel({"/A"});
        }
        if (row.appendOnly) {
            EXPECT_TRUE(succeeds({"chattr", "-a", log.string()}, dir.path()));
        }
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(reportLines(), crlfLines({"N - File #1: " + log.string() + " (0/20000 bytes)"}));
        const std::string notTrimmed = "Varnel: " + log.string() + " is not trimmed: ";
        const std::string held = "Varnel: " + log.string() + " is held open by PID ";
        EXPECT_TRUE(result.standardError.starts_with(notTrimmed)) << result.standardError;
        EXPECT_NE(result.standardError.find(row.reason), std::string::npos) << result.standardError;
        EXPECT_EQ(result.standardError.find("\n" + held) != std::string::npos, !row.appendOnly) << result.standardError;
        EXPECT_EQ(std::count(result.standardError.begin(), result.standardError.end(), '\n'), row.appendOnly ? 1 : 2);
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

// A log whose lines end in CR LF keeps that form through a trim: the marker
// that opens the kept part ends in CR LF too, and every kept line still has
// its CR, whether the removed blocks cut a line or end right before one.
TEST_F(TrimTest, CrLfLogKeepsItsCarriageReturns)
{
    const fs::path log = *ext4 / "app.log";
    for (const std::string pad : {"x", "xx", "xxxxx"}) {
        SCOPED_TRACE("lines padded by \"" + pad + "\"");
        std::string content;
        for (int i = 0; i < 8000; ++i)
            content += "w1 " + pad + std::to_string(i) + "\r\n";
        writeFile(log, content);
        writeFile(dir / "VARNEL.INI", trimSettings(log, 40000, 12000));
        fs::remove(dir / "VARNEL.LOG");
        {
            const HoldingProcess writer(log, O_WRONLY | O_APPEND);
            ASSERT_TRUE(writer.holding());
            EXPECT_EQ(runTrimming(40000), static_cast<std::int64_t>(content.size()));
        }
        const std::string left = readFile(log);
        ASSERT_LT(left.size(), content.size());
        std::size_t lines = 0;
        for (std::size_t at = 0, end; (end = left.find('\n', at)) != std::string::npos; at = end + 1, ++lines)
            ASSERT_TRUE(end > at && left[end - 1] == '\r') << "line " << lines << ": " << left.substr(at, end - at);
        EXPECT_TRUE(left.ends_with("w1 " + pad + "7999\r\n"));
        fs::remove(log);
    }
}

// A file of the kernel's own file systems is never trimmed: a write there
// is a request to the kernel. The run says so, and writes nothing to it.
class KernelFileTrimTest : public ProgramTest { };

TEST_F(KernelFileTrimTest, FileOfTheKernelsOwnFileSystemsIsNeverTrimmed)
{
    // Writable sysfs files a page long, longer than the limit below.
    std::optional<fs::path> file;
    for (const char* name : {"/sys/kernel/profiling", "/sys/kernel/mm/transparent_hugepage/enabled",
             "/sys/kernel/mm/transparent_hugepage/defrag"}) {
        struct stat status { };
        if (stat(name, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 100
            && (status.st_mode & 0200) != 0) {
            file = name;
            break;
        }
    }
    if (!file)
        GTEST_SKIP() << "no writable sysfs file here";
    const std::string before = readFile(*file);
    writeFile(dir / "VARNEL.INI", trimSettings(*file, 100, 10));
    const ProgramResult result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.standardError.find(
                  "Varnel: " + file->string() + " is not trimmed: the file is on one of the kernel's own file systems"),
        std::string::npos)
        << result.standardError;
    EXPECT_EQ(reportLines().substr(0, 2), "N ");
    EXPECT_EQ(readFile(*file), before);
}

} // namespace
} // namespace varnel::test
