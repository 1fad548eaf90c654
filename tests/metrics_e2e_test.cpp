// The metrics file a run writes, read as a monitoring system reads it: by
// Debian's Prometheus node exporter, started here on a free local port with
// its textfile collector pointed at the test's folder, and asked for
// /metrics as Prometheus asks.
#include "tests/support/run_log_e2e.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <netinet/in.h>
#include <regex>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace varnel::test {
namespace {

namespace fs = std::filesystem;

// Runs the program with a metrics file configured and checks the numbers after a real node
// exporter has parsed and served them. The exporter is started on a port the kernel has just
// handed out, and is polled with curl until it answers. Samples are then looked up in the answer
// text by name and labels. The run has to finish before the exporter is asked, since the expected
// values are those of that one run. Where the exporter is not installed, the tests are skipped.
constexpr const char* nodeExporter = "/usr/bin/prometheus-node-exporter";

// A port on 127.0.0.1 that nobody listens on at this moment.
int freeLocalPort()
{
    // The zeroed address asks for port 0, which makes the kernel pick a free port, and getsockname
    // reads back which one. The socket is closed before the return so that the exporter can bind
    // the same port. If binding or reading back fails, the result is 0.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// The node exporter with only its textfile collector, serving `folder`.
class NodeExporter {
public:
    explicit NodeExporter(const fs::path& folder) : m_port(freeLocalPort())
    {
        ProcessOptions quiet;
        quiet.closedStandardDescriptors = true;
        m_process.emplace(
            std::vector<std::string>{nodeExporter, "--web.listen-address=127.0.0.1:" + std::to_string(m_port),
                "--collector.disable-defaults", "--collector.textfile",
                "--collector.textfile.directory=" + folder.string()},
            folder, quiet);
    }

    // Its answer to /metrics; empty when it gave none within ten seconds.
    std::string metrics() const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::string url = "http://127.0.0.1:" + std::to_string(m_port) + "/metrics";
        // The exporter needs a moment before it listens, so failed requests are repeated every 50
        // ms. With -f curl also fails on an HTTP error status, so an error page is not taken for
        // metrics. The deadline is checked between attempts, so one begun just before it can still
        // run its own two seconds.
        while (std::chrono::steady_clock::now() < deadline) {
            const ProgramResult answer = runProgram({"curl", "-sf", "--max-time", "2", url}, fs::current_path());
            if (answer.exitCode == 0)
                return answer.standardOutput;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }

private:
    int m_port;
    std::optional<BackgroundProcess> m_process;
};

class MetricsTest : public ProgramTest {
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so this also skips the test that never
        // starts the exporter.
        if (!fs::exists(nodeExporter))
            GTEST_SKIP() << "prometheus-node-exporter is not installed";
        fs::create_directories(dir / "textfile");
    }
};

// The value of the sample `sample` (name and labels as the exporter prints
// them) in an answer; nullopt when it is not there.
std::optional<double> sampleValue(const std::string& answer, const std::string& sample)
{
    // The newline ties the name to the start of a line, which keeps it from matching in a comment
    // line or inside a longer name. The space after it demands the complete label set. For
    // "\nvarnel_last_run_exit_status 1\n" the number is read from the 1 up to the line end; stod
    // also accepts exponents such as 1.7e+09.
    const std::string start = "\n" + sample + " ";
    const auto at = answer.find(start);
    if (at == std::string::npos)
        return std::nullopt;
    return std::stod(answer.substr(at + start.size()));
}

TEST_F(MetricsTest, TheNodeExporterServesTheValuesOfTheRun)
{
    // One definition for each outcome: 4 bytes over a limit of 3 (D), 5 bytes under 100 (O) and a
    // directory (N). The metrics path is written with a backslash and must still end up inside the
    // textfile folder.
    writeFile(dir / "VARNEL.INI",
        "[Number]\r\nNumber=3\r\n[Files]\r\nF1=app.log\r\nS1=3\r\nF2=small.log\r\nS2=100\r\nF3=folder\r\nS3=1\r\n"
        "[Report]\r\nMetrics=textfile\\varnel.prom\r\n");
    writeFile(dir / "app.log", "four");
    writeFile(dir / "small.log", "small");
    fs::create_directories(dir / "folder");
    const auto before = std::chrono::system_clock::now();
    const auto result = runVarnel({"/A"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "Varnel: " + (dir / "folder").string() + " is reported N: it is a directory\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "textfile"))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"varnel.prom"}) << "no temporary file is left";

    const NodeExporter exporter(dir / "textfile");
    const std::string answer = exporter.metrics();
    ASSERT_FALSE(answer.empty()) << "the node exporter gave no answer";
    // Zero means that the collector could read and parse the file; it is checked first because a
    // parse error would explain any missing samples below.
    EXPECT_EQ(sampleValue(answer, "node_textfile_scrape_error"), 0.0) << answer;
    // The directory makes the run count as status 1 and not successful, even though the process
    // itself exited with 0 for want of /E. The 4 freed bytes are those of app.log.
    const struct {
        const char* sample;
        double value;
    } expected[] = {
        {"varnel_last_run_success", 0},
        {"varnel_last_run_exit_status", 1},
        {"varnel_last_run_deleted_files", 1},
        {"varnel_last_run_trimmed_files", 0},
        {"varnel_last_run_freed_bytes", 4},
        {"varnel_definition_size_bytes{definition=\"1\",letter=\"D\",name=\"app.log\"}", 4},
        {"varnel_definition_limit_bytes{definition=\"1\",letter=\"D\",name=\"app.log\"}", 3},
        {"varnel_definition_size_bytes{definition=\"2\",letter=\"O\",name=\"small.log\"}", 5},
        {"varnel_definition_limit_bytes{definition=\"2\",letter=\"O\",name=\"small.log\"}", 100},
        {"varnel_definition_size_bytes{definition=\"3\",letter=\"N\",name=\"folder\"}", 0},
        {"varnel_definition_limit_bytes{definition=\"3\",letter=\"N\",name=\"folder\"}", 1},
    };
    for (const auto& row : expected) {
        SCOPED_TRACE(row.sample);
        // A missing sample is nullopt, which equals no number, so it fails here instead of passing
        // as 0.
        EXPECT_EQ(sampleValue(answer, row.sample), row.value) << answer;
    }
    const auto ended = sampleValue(answer, "varnel_last_run_timestamp_seconds");
    ASSERT_TRUE(ended.has_value()) << answer;
    const double started = std::chrono::duration<double>(before.time_since_epoch()).count();
    // Rounding the start down allows for a timestamp in whole seconds: a run begun at 100.7 and
    // ended at 100.9 may report 100, which is below 100.7 but not below 100.
    EXPECT_GE(*ended, std::floor(started));
    EXPECT_LE(*ended, started + 60);
}

// An empty value counts as no metrics file. A path in a missing folder costs one line on standard
// error. app.log is never created here, so no deletion takes part in either run.
TEST_F(MetricsTest, WithoutTheKeyNoFileAndAnUnwritableOneIsSaid)
{
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=app.log\r\nS1=3\r\n[Report]\r\nMetrics=\r\n");
    EXPECT_EQ(runVarnel({"/A"}).standardError, "");
    EXPECT_TRUE(fs::is_empty(dir / "textfile"));
    writeFile(dir / "VARNEL.INI", "[Files]\r\nF1=app.log\r\nS1=3\r\n[Report]\r\nMetrics=missing/varnel.prom\r\n");
    EXPECT_EQ(runVarnel({"/A"}).standardError,
        "Varnel: the metrics could not be written to " + (dir / "missing" / "varnel.prom").string()
            + ": No such file or directory\n");
}

} // namespace
} // namespace varnel::test
