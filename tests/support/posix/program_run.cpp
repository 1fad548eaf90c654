/*
 * Forks and execs programs for the tests and hands back what they wrote and how they ended. Both
 * process classes start through launch, which sets the child up before exec and gives the parent
 * only the pid. ProgramProcess owns two pipes that finish drains before it reaps the child;
 * BackgroundProcess has no pipes and is polled for its exit. A pid of -1 means there is no child
 * to wait for.
 */
#include "tests/support/program_run.hpp"

#include "tests/support/environment.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <initializer_list>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace varnel::test {

std::vector<std::string> currentEnvironment()
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    return env;
}

// A plain prefix test that respects case: "PATH=" matches just PATH, while "PATH" would also match
// an entry such as "PATHS=x".
bool namesVariable(std::string_view entry, std::string_view name) { return entry.starts_with(name); }

namespace {

// NULL-terminated pointers into `items`, as exec and posix_spawn take them;
// valid while `items` lives unchanged.
std::vector<char*> pointerVector(const std::vector<std::string>& items)
{
    std::vector<char*> pointers;
    for (const auto& item : items)
        pointers.push_back(const_cast<char*>(item.c_str()));
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

std::filesystem::path varnelProgram()
{
    // Without the variable the result is "./varnel". Its slash keeps execvp from searching PATH,
    // and the child resolves it after chdir, so against its work directory.
    const char* dir = std::getenv("VARNEL_BINARY_DIR");
    return std::filesystem::path(dir ? dir : ".") / "varnel";
}

namespace {

// In the child, before exec: the standard descriptors as asked. Without
// pipes (out and err -1) input reads /dev/null and output stays ours.
void arrangeStreams(const ProcessOptions& options, int out, int err)
{
    if (options.closedStandardDescriptors) {
        close(0);
        close(1);
        close(2);
    } else if (options.closedPipeOutput) {
        int broken[2];
        if (pipe(broken) != 0)
            _exit(127);
        // With the only reader gone, a write to the pipe raises SIGPIPE, or fails with EPIPE where
        // that signal is ignored.
        close(broken[0]);
        dup2(broken[1], 1);
        dup2(broken[1], 2);
        close(broken[1]);
    } else if (out < 0) {
        const int nothing = open("/dev/null", O_RDONLY);
        if (nothing < 0)
            _exit(127);
        dup2(nothing, 0);
        // If descriptor 0 was free, open may have returned 0 itself; closing it then would take
        // the new input away.
        if (nothing > 2)
            close(nothing);
    } else {
        // The pipe ends are close-on-exec, but the copies dup2 makes are not, so the copies
        // survive into the program.
        dup2(out, 1);
        dup2(err, 2);
    }
    if (out > 2)
        close(out);
    if (err > 2)
        close(err);
}

// The one way every helper starts a program: fork, set the child up, exec.
// `out` and `err` are the write ends of the output pipes, or -1; the child
// closes `closeInChild` (the pipes' read ends).
pid_t launch(const std::vector<std::string>& argv, const std::filesystem::path& workDir, const ProcessOptions& options,
    int out, int err, std::initializer_list<int> closeInChild)
{
    // Built before the fork, so the child need not allocate for them; `env` must outlive `envp`,
    // which points into its strings.
    const auto env = mergedEnvironment(options.extraEnv);
    std::vector<char*> args = pointerVector(argv);
    std::vector<char*> envp = pointerVector(env);
    const pid_t pid = fork();
    // The parent leaves here, with -1 if fork failed. The child never returns: it execs or ends in
    // _exit, which skips the exit handlers and buffered output copied from the parent.
    if (pid != 0)
        return pid;
    if (options.startGate >= 0) {
        // The child inherited a copy of the write end; while it held that copy, its own read below
        // could never reach the end.
        close(options.startGateWriter);
        char ignored;
        while (read(options.startGate, &ignored, 1) > 0) { }
    }
    if (chdir(workDir.c_str()) != 0)
        _exit(127);
    if (options.fileSizeLimit) {
        // Soft and hard limit are equal, so an unprivileged program cannot raise its limit again.
        const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit), static_cast<rlim_t>(*options.fileSizeLimit)};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Done before the streams are arranged: a read end numbered 1 or 2 would otherwise be closed
    // after dup2 had put the output there.
    for (const int fd : closeInChild)
        close(fd);
    arrangeStreams(options, out, err);
    // execvp takes no environment argument but uses `environ`, so this also makes it search the
    // PATH given in the extra entries.
    environ = envp.data();
    execvp(args[0], args.data());
    _exit(127);
}

} // namespace

ProgramProcess::ProgramProcess(
    const std::vector<std::string>& argv, const std::filesystem::path& workDir, const ProcessOptions& options)
{
    int out[2], err[2];
    // Close-on-exec keeps these pipes out of programs started later, which could otherwise hold a
    // write end open and delay the end of output.
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    m_pid = launch(argv, workDir, options, out[1], err[1], {out[0], err[0]});
    // The parent must drop its write ends, or finish would never see the pipes close.
    close(out[1]);
    close(err[1]);
    m_out = out[0];
    m_err = err[0];
}

ProgramProcess::~ProgramProcess()
{
    if (!m_finished)
        finish();
}

ProgramResult ProgramProcess::finish(std::chrono::milliseconds longest)
{
    ProgramResult result;
    m_finished = true;
    // One deadline covers both reading and waiting: if output takes 9 of 10 minutes, 1 is left for
    // the exit.
    const auto deadline = std::chrono::steady_clock::now() + longest;
    const auto left = [&] {
        // Clamped at 0 because poll takes a negative timeout as waiting without end.
        return static_cast<int>(std::max<long long>(0,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count()));
    };
    // Read both pipes until both close, so a chatty child never blocks.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    int open = 0;
    for (const auto& f : fds)
        open += f.fd >= 0 ? 1 : 0;
    while (open > 0 && poll(fds, 2, left()) > 0) {
        for (auto& f : fds) {
            // A hang-up is read as well, since data may still sit in the pipe; only a read of 0
            // bytes or an error closes it.
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(f.fd, buffer, sizeof buffer);
            if (n > 0) {
                (f.fd == m_out ? result.standardOutput : result.standardError)
                    .append(buffer, static_cast<std::size_t>(n));
            } else {
                close(f.fd);
                // poll skips entries with a negative descriptor, so the other pipe can be followed
                // alone.
                f.fd = -1;
                --open;
            }
        }
    }
    m_out = m_err = -1;
    if (m_pid <= 0)
        return result;
    int status = 0;
    // A program can close its output and keep running, so its exit is awaited separately, checked
    // every 10 ms until the deadline. After SIGKILL the blocking wait collects it.
    while (waitpid(m_pid, &status, WNOHANG) == 0) {
        if (left() == 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, &status, 0);
            break;
        }
        usleep(10000);
    }
    // Pipes are still open here when time ran out before their end.
    for (auto& f : fds)
        if (f.fd >= 0)
            close(f.fd);
    // Only one of the two cases holds: a killed child keeps exitCode -1 and gets signal 9, a
    // normal end keeps signal 0.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
    const std::vector<std::string>& extraEnv)
{
    ProcessOptions options;
    options.extraEnv = extraEnv;
    return ProgramProcess(argv, workDir, options).finish();
}

std::vector<ProgramResult> runTogether(int count, const std::vector<std::string>& argv,
    const std::filesystem::path& workDir, const std::vector<std::string>& extraEnv)
{
    int gate[2];
    if (pipe2(gate, O_CLOEXEC) != 0)
        return {};
    ProcessOptions options;
    options.extraEnv = extraEnv;
    options.startGate = gate[0];
    options.startGateWriter = gate[1];
    std::vector<std::unique_ptr<ProgramProcess>> processes;
    for (int i = 0; i < count; ++i)
        processes.push_back(std::make_unique<ProgramProcess>(argv, workDir, options));
    close(gate[0]);
    // The gate opens when the last copy of the write end is gone, so a child still on its way to
    // the gate holds the others back until it has closed its own.
    close(gate[1]); // every child waiting on the gate starts now
    std::vector<ProgramResult> results;
    // Results come in starting order. A later child may block on a full pipe until its turn, and
    // its time limit starts only then.
    for (auto& process : processes)
        results.push_back(process->finish());
    return results;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
    const std::vector<std::string>& extraEnv)
{
    ProcessOptions options;
    options.extraEnv = extraEnv;
    m_pid = launch(argv, workDir, options, -1, -1, {});
}

BackgroundProcess::BackgroundProcess(
    const std::vector<std::string>& argv, const std::filesystem::path& workDir, const ProcessOptions& options)
    : m_pid(launch(argv, workDir, options, -1, -1, {}))
{
}

BackgroundProcess::~BackgroundProcess()
{
    if (m_pid <= 0)
        return;
    // waitForExit sets m_pid to -1 once it has reaped the child, so the copy tells whether that
    // happened.
    const pid_t pid = m_pid;
    kill(pid, SIGTERM);
    waitForExit(5);
    // Only our own child, and only while it has not been reaped: a pid of
    // -1 would signal every process there is.
    if (m_pid == pid && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        m_pid = -1;
    }
}

std::optional<int> BackgroundProcess::waitForExit(double seconds)
{
    if (m_pid <= 0)
        return std::nullopt;
    // Time is counted in sleeps of 10 ms, so 5 seconds is about 500 rounds. The status is checked
    // before the limit, so 0 seconds still looks once.
    for (double waited = 0;; waited += 0.01) {
        int status = 0;
        const pid_t done = waitpid(m_pid, &status, WNOHANG);
        if (done == m_pid) {
            m_pid = -1;
            return WIFEXITED(status) ? std::optional<int>(WEXITSTATUS(status)) : std::nullopt;
        }
        // An interrupted wait is tried again; any other error means there is no child left to wait
        // for, and the pid is forgotten so it is not signalled later.
        if (done < 0 && errno != EINTR) {
            m_pid = -1;
            return std::nullopt;
        }
        if (waited >= seconds)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace varnel::test
