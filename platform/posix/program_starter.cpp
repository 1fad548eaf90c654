#include "platform/program_starter.hpp"
#include "platform/posix/program_starter.hpp"

#include "platform/path.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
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

// Runs in the short-lived middle child: starts the real program in a new
// session and leaves at once, so init adopts it and reaps it. Everything it
// needs is prepared before the fork, as the window's threads may hold locks.
[[noreturn]] void spawnGrandchild(char* const* args, const posix_spawnattr_t* attributes)
{
    pid_t pid = 0;
    posix_spawnp(&pid, args[0], nullptr, attributes, args, environ);
    _exit(0);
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

void SystemProgramStarter::run(std::string_view commandLine)
{
    const std::vector<std::string> argv = hostCommand(commandLine);
    if (argv.empty())
        return;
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
        return;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) { }
}

} // namespace varnel::platform
