#include "tests/support/program_run.hpp"

#include "tests/support/environment.hpp"

#include <cstdlib>
#include <cstring>
#include <poll.h>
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

} // namespace

ProgramResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
    const std::vector<std::string>& extraEnv)
{
    ProgramResult result;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0)
        return result;
    const auto env = mergedEnvironment(extraEnv);
    std::vector<char*> args = pointerVector(argv);
    std::vector<char*> envp = pointerVector(env);

    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(err[0]);
        close(out[1]);
        close(err[1]);
        if (chdir(workDir.c_str()) != 0)
            _exit(127);
        environ = envp.data();
        execvp(args[0], args.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    // Read both pipes until both close, so a chatty child never blocks.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    while (open > 0 && poll(fds, 2, -1) > 0) {
        for (auto& f : fds) {
            if (f.fd < 0 || !(f.revents & (POLLIN | POLLHUP)))
                continue;
            char buffer[4096];
            const ssize_t n = read(f.fd, buffer, sizeof buffer);
            if (n > 0) {
                (f.fd == out[0] ? result.standardOutput : result.standardError)
                    .append(buffer, static_cast<std::size_t>(n));
            } else {
                close(f.fd);
                f.fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

} // namespace varnel::test
