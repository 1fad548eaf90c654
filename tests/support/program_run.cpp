/*
 * Runs programs as child processes with both outputs captured through pipes. The ProgramProcess
 * constructor forks, and the child arranges its directory, limits and streams before exec; finish
 * then reads until both pipes close and reaps the child. runProgram does this for one command,
 * runTogether for several held at a shared pipe until all exist.
 */
#include "tests/support/program_run.hpp"

#include "tests/support/environment.hpp"

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnel::test {

std::filesystem::path varnelProgram()
{
    const char* dir = std::getenv("VARNEL_BINARY_DIR");
    return std::filesystem::path(dir ? dir : ".") / "varnel";
}

namespace {

// In the child, before exec: the standard descriptors as asked.
void arrangeStreams(const ProcessOptions& options, int out, int err)
{
    // Closed descriptors take precedence over the broken pipe when both options are set.
    if (options.closedStandardDescriptors) {
        close(0);
        close(1);
        close(2);
    } else if (options.closedPipeOutput) {
        int broken[2];
        if (pipe(broken) != 0)
            _exit(127);
        // Closing the read end leaves the pipe without a reader, so the program's first write to
        // it meets SIGPIPE or EPIPE.
        close(broken[0]);
        dup2(broken[1], 1);
        dup2(broken[1], 2);
        close(broken[1]);
    } else {
        dup2(out, 1);
        dup2(err, 2);
    }
    // Numbers up to 2 are the standard streams themselves and must stay as arranged; higher ones
    // are spare once duplicated.
    if (out > 2)
        close(out);
    if (err > 2)
        close(err);
}

} // namespace

ProgramProcess::ProgramProcess(
    const std::vector<std::string>& argv, const std::filesystem::path& workDir, const ProcessOptions& options)
{
    int out[2], err[2];
    // If either pipe fails, m_pid and both descriptors stay -1 and finish returns a default result
    // with exitCode -1.
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    if (pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return;
    }
    // Prepared ahead of the fork; the child gets its own copy of this memory, and the pointers
    // stay valid until exec.
    const auto env = mergedEnvironment(options.extraEnv);
    std::vector<char*> args = pointerVector(argv);
    std::vector<char*> envp = pointerVector(env);

    m_pid = fork();
    if (m_pid == 0) {
        if (options.startGate >= 0) {
            // The child's own copy of the gate's write end has to go first, or the read below
            // would wait for itself.
            close(options.startGateWriter);
            char ignored;
            while (read(options.startGate, &ignored, 1) > 0) { }
        }
        if (chdir(workDir.c_str()) != 0)
            _exit(127);
        if (options.fileSizeLimit) {
            const rlimit limit{
                static_cast<rlim_t>(*options.fileSizeLimit), static_cast<rlim_t>(*options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        close(out[0]);
        close(err[0]);
        arrangeStreams(options, out[1], err[1]);
        // execvp passes on whatever `environ` points to, so the merged entries are put in place
        // just before it.
        environ = envp.data();
        execvp(args[0], args.data());
        _exit(127);
    }
    // Only the child may keep write ends, since an open one here would hide the end of output from
    // finish.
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

ProgramResult ProgramProcess::finish()
{
    ProgramResult result;
    m_finished = true;
    // Read both pipes until both close, so a chatty child never blocks.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    int open = 0;
    for (const auto& f : fds)
        open += f.fd >= 0 ? 1 : 0;
    // There is no timeout: the loop lasts until both pipes have closed, which includes copies held
    // by the program's own children.
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (auto& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            char buffer[4096];
            const ssize_t n = read(f.fd, buffer, sizeof buffer);
            if (n > 0) {
                (f.fd == m_out ? result.standardOutput : result.standardError)
                    .append(buffer, static_cast<std::size_t>(n));
            } else {
                close(f.fd);
                // A negative descriptor is ignored by poll, and `open` falls to 0 once both are
                // done.
                f.fd = -1;
                --open;
            }
        }
    }
    m_out = m_err = -1;
    if (m_pid <= 0)
        return result;
    int status = 0;
    // Blocks until the child ends, which may be later than the close of its output.
    waitpid(m_pid, &status, 0);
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
    // Children read the gate's end only after every copy of its writer is closed, the parent's
    // included.
    close(gate[0]);
    close(gate[1]); // every child waiting on the gate starts now
    std::vector<ProgramResult> results;
    // Collected in starting order, whichever child ends first.
    for (auto& process : processes)
        results.push_back(process->finish());
    return results;
}

} // namespace varnel::test
