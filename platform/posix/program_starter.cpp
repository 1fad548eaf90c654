#include "platform/program_starter.hpp"
#include "platform/posix/program_starter.hpp"

#include "platform/path.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace varnel::platform {

namespace {

std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> result;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            result.emplace_back(line.substr(start, i - start));
    }
    return result;
}

bool isNotepad(std::string program)
{
    const auto slash = program.find_last_of("\\/");
    if (slash != std::string::npos)
        program.erase(0, slash + 1);
    std::transform(program.begin(), program.end(), program.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return program == "notepad.exe" || program == "notepad";
}

// How the middle child tells what became of the program, beside the
// program's own exit status (kept below these).
constexpr int notFoundStatus = 255;
constexpr int notStartedStatus = 254;
constexpr int signalledStatus = 253;
// How long an opener is given to fail at once (no application for the file,
// a tool of its own missing) before it counts as started: short, as the
// window waits for it.
constexpr int earlyEndChecks = 25;
constexpr long earlyEndCheckNanoseconds = 10'000'000;

// Runs in the short-lived middle child: starts the real program in a new
// session, waits a moment for an early end, and leaves, so init adopts a
// program still running and reaps it. Everything it needs is prepared
// before the fork, as the window's threads may hold locks; only
// async-signal-safe calls follow.
[[noreturn]] void spawnGrandchild(char* const* args, const posix_spawnattr_t* attributes)
{
    pid_t pid = 0;
    if (const int error = posix_spawnp(&pid, args[0], nullptr, attributes, args, environ); error != 0)
        _exit(error == ENOENT ? notFoundStatus : notStartedStatus);
    for (int check = 0; check < earlyEndChecks; ++check) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (!WIFEXITED(status))
                _exit(signalledStatus);
            _exit(WEXITSTATUS(status) < signalledStatus ? WEXITSTATUS(status) : signalledStatus - 1);
        }
        const timespec pause{0, earlyEndCheckNanoseconds};
        nanosleep(&pause, nullptr);
    }
    _exit(0);
}

// What the middle child's status says about the program, for a person.
std::optional<std::string> failureReason(const std::string& program, int status)
{
    if (!WIFEXITED(status))
        return program + " could not be started";
    switch (const int code = WEXITSTATUS(status)) {
    case 0:
        return std::nullopt;
    case notFoundStatus:
        return program + " was not found"
            + (program == "xdg-open" ? std::string(" (it comes with the package xdg-utils)") : std::string());
    case notStartedStatus:
        return program + " could not be started";
    case signalledStatus:
        return program + " was ended by a signal at once";
    default:
        return program + " ended at once with exit status " + std::to_string(code);
    }
}

// What the command was to open: the opener's file, as an absolute path.
std::string targetOf(const std::vector<std::string>& argv)
{
    if (argv.front() != "xdg-open" || argv.size() < 2)
        return argv.front();
    std::error_code error;
    const auto absolute = std::filesystem::absolute(argv[1], error);
    return error ? argv[1] : absolute.lexically_normal().string();
}

} // namespace

std::vector<std::string> hostCommand(std::string_view commandLine)
{
    std::vector<std::string> argv = words(commandLine);
    if (argv.empty() || !isNotepad(argv.front()))
        return argv;
    // Notepad takes the whole rest of its command line as one file name.
    std::string_view rest = commandLine.substr(commandLine.find(argv.front()) + argv.front().size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
        rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
        rest.remove_suffix(1);
    if (rest.empty())
        return {"xdg-open"};
    return {"xdg-open", hostPath(rest)};
}

std::optional<StartFailure> SystemProgramStarter::run(std::string_view commandLine)
{
    const std::vector<std::string> argv = hostCommand(commandLine);
    if (argv.empty())
        return std::nullopt;
    std::vector<char*> args;
    for (const auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // What this program ignores for itself (a closed pipe, a file past its
    // size limit, a lease break) the program it starts gets at the default.
    sigset_t ownIgnored;
    sigemptyset(&ownIgnored);
    for (const int signal : {SIGPIPE, SIGXFSZ, SIGIO})
        sigaddset(&ownIgnored, signal);
    posix_spawnattr_setsigdefault(&attributes, &ownIgnored);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF);
    const pid_t child = fork();
    if (child == 0)
        spawnGrandchild(args.data(), &attributes);
    posix_spawnattr_destroy(&attributes);
    if (child < 0)
        return StartFailure{targetOf(argv), argv.front() + " could not be started: no new process"};
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    if (auto reason = failureReason(argv.front(), status))
        return StartFailure{targetOf(argv), std::move(*reason)};
    return std::nullopt;
}

std::string installedReadme()
{
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const auto readme = program.parent_path().parent_path() / "share/doc/varnel/readme.txt";
    return std::filesystem::is_regular_file(readme, error) ? readme.string() : std::string();
}

bool isExistingFile(std::string_view name)
{
    std::error_code error;
    return std::filesystem::is_regular_file(hostPath(name), error);
}

} // namespace varnel::platform
