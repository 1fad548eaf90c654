#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace varnel::test {

// The outcome of running the real program (or any command) as a process.
struct ProgramResult {
    int exitCode = -1; // -1 when it did not end normally
    int signal = 0; // the signal that ended it, if one did
    std::string standardOutput;
    std::string standardError;
};

// Programs run as processes. Each system supplies its half (posix/,
// win32/): varnelProgram, runProgram, runTogether and BackgroundProcess on
// both; ProgramProcess, with the POSIX stream arrangements and start gate
// of ProcessOptions, on POSIX only, where the race and signal tests need it.

// Path of the built varnel program (from VARNEL_BINARY_DIR set by ctest).
std::filesystem::path varnelProgram();

// How a process is started beyond its arguments and directory.
struct ProcessOptions {
    std::vector<std::string> extraEnv; // "NAME=value", "NAME=" to remove
    // Standard output and error go to a pipe whose reader is gone, as for
    // `program 2>&1 | true`.
    bool closedPipeOutput = false;
    // Standard input, output and error are all closed.
    bool closedStandardDescriptors = false;
    std::optional<long long> fileSizeLimit; // RLIMIT_FSIZE in bytes
    // The child waits until this descriptor reaches its end (every writer
    // closed) before it runs the program, so that many start at one moment.
    int startGate = -1;
    int startGateWriter = -1; // the gate's other end, closed in the child
};

// A program started as a process; its output is collected by finish().
class ProgramProcess {
public:
    ProgramProcess(
        const std::vector<std::string>& argv, const std::filesystem::path& workDir, const ProcessOptions& options = {});
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t pid() const { return m_pid; }

    // Reads its output until it ends and waits for it; one still running
    // after `longest` is killed (its result then has signal SIGKILL).
    ProgramResult finish(std::chrono::milliseconds longest = std::chrono::minutes(10));

private:
    pid_t m_pid = -1;
    int m_out = -1;
    int m_err = -1;
    bool m_finished = false;
};

// A program started beside the test, reading nothing and writing to this
// process's own output; ended (SIGTERM, then SIGKILL, by its own id; on
// Windows TerminateProcess on its own handle) and reaped with the object
// unless it has been waited for. Descriptors that are not close-on-exec are
// inherited, as any child inherits them.
class BackgroundProcess {
public:
    BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
        const std::vector<std::string>& extraEnv = {});
    // As above, with the streams arranged as `options` says; its start gate
    // is not used. On Windows only its environment counts.
    BackgroundProcess(
        const std::vector<std::string>& argv, const std::filesystem::path& workDir, const ProcessOptions& options);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    pid_t pid() const { return m_pid; }
    // Waits up to `seconds` for the process to end; its exit code, or
    // nullopt when it did not end in time (or ended by a signal).
    std::optional<int> waitForExit(double seconds);

private:
    pid_t m_pid = -1;
    [[maybe_unused]] void* m_handle = nullptr; // Windows: the process, so its id is not reused
};

// Runs argv[0] (searched on PATH when it has no slash) with the given
// arguments in directory `workDir`, with `extraEnv` entries ("NAME=value",
// "NAME=" to remove) applied to this process's environment. Waits for it.
ProgramResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
    const std::vector<std::string>& extraEnv = {});

// Starts `count` copies of the command at the same moment (all are created
// first, then released together) and waits for all of them.
std::vector<ProgramResult> runTogether(int count, const std::vector<std::string>& argv,
    const std::filesystem::path& workDir, const std::vector<std::string>& extraEnv = {});

} // namespace varnel::test
