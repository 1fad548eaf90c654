// The POSIX half of the holder: a forked child that opens the file.
#include "tests/support/holding_process.hpp"

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::test {

struct HoldingProcess::Child {
    pid_t pid = -1;
    int release = -1; // closing it lets the child end

    // Forks the child; true once it holds the file (with a write lease
    // when `lease`).
    bool start(const std::filesystem::path& file, int openFlags, std::optional<unsigned> user, bool lease)
    {
        // Close-on-exec, so a program the test starts meanwhile does not
        // keep the release end open, nor the holder waiting for its end.
        int ready[2], releasePipe[2];
        if (pipe2(ready, O_CLOEXEC) != 0)
            return false;
        if (pipe2(releasePipe, O_CLOEXEC) != 0) {
            close(ready[0]);
            close(ready[1]);
            return false;
        }
        pid = fork();
        if (pid == 0) {
            close(ready[0]);
            close(releasePipe[1]);
            // Changing user clears the dumpable flag, which would hide the
            // child's /proc entries from that same user; set it again.
            if (user && (setgid(*user) != 0 || setuid(*user) != 0 || prctl(PR_SET_DUMPABLE, 1) != 0))
                _exit(1);
            // A lease holder is told of each open by SIGIO, which would end
            // it: it keeps the lease until released (or the kernel's break
            // time is over).
            if (lease)
                signal(SIGIO, SIG_IGN);
            const int fd = open(file.c_str(), openFlags);
            const bool held = fd >= 0 && (!lease || fcntl(fd, F_SETLEASE, F_WRLCK) == 0);
            const char state = held ? 'y' : 'n';
            if (write(ready[1], &state, 1) != 1)
                _exit(1);
            char ignored;
            while (read(releasePipe[0], &ignored, 1) > 0) { }
            _exit(0);
        }
        close(ready[1]);
        close(releasePipe[0]);
        release = releasePipe[1];
        char state = 'n';
        const bool holding = pid > 0 && read(ready[0], &state, 1) == 1 && state == 'y';
        close(ready[0]);
        return holding;
    }
};

HoldingProcess::HoldingProcess(const std::filesystem::path& file, int openFlags, std::optional<unsigned> user)
    : m_child(std::make_unique<Child>())
{
    m_holding = m_child->start(file, openFlags, user, false);
}

namespace {

// The open flags of an access spelt "r", "w" or "rw".
int openFlagsFor(const std::string& access)
{
    const bool reads = access.find('r') != std::string::npos;
    const bool writes = access.find('w') != std::string::npos;
    return reads && writes ? O_RDWR : writes ? O_WRONLY : O_RDONLY;
}

} // namespace

// A writer that shares no reading holds a write lease, POSIX's nearest to
// a file nobody else may open meanwhile.
HoldingProcess::HoldingProcess(const std::filesystem::path& file, const std::string& access, const std::string& share)
    : m_child(std::make_unique<Child>())
{
    const int flags = openFlagsFor(access);
    m_holding = m_child->start(file, flags, std::nullopt, flags != O_RDONLY && share.find('r') == std::string::npos);
}

HoldingProcess::~HoldingProcess()
{
    if (m_child->release >= 0)
        close(m_child->release);
    if (m_child->pid > 0) {
        int status = 0;
        waitpid(m_child->pid, &status, 0);
    }
}

} // namespace varnel::test
