// The POSIX half of the holder: a forked child that opens the file.
#include "tests/support/holding_process.hpp"

#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace varnel::test {

struct HoldingProcess::Child {
    pid_t pid = -1;
    int release = -1; // closing it lets the child end
};

HoldingProcess::HoldingProcess(const std::filesystem::path& file, int openFlags, std::optional<unsigned> user)
    : m_child(std::make_unique<Child>())
{
    int ready[2], release[2];
    if (pipe(ready) != 0)
        return;
    if (pipe(release) != 0) {
        close(ready[0]);
        close(ready[1]);
        return;
    }
    m_child->pid = fork();
    if (m_child->pid == 0) {
        close(ready[0]);
        close(release[1]);
        // Changing user clears the dumpable flag, which would hide the
        // child's /proc entries from that same user; set it again.
        if (user && (setgid(*user) != 0 || setuid(*user) != 0 || prctl(PR_SET_DUMPABLE, 1) != 0))
            _exit(1);
        const int fd = open(file.c_str(), openFlags);
        const char state = fd >= 0 ? 'y' : 'n';
        if (write(ready[1], &state, 1) != 1)
            _exit(1);
        char ignored;
        while (read(release[0], &ignored, 1) > 0) { }
        _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    m_child->release = release[1];
    char state = 'n';
    m_holding = m_child->pid > 0 && read(ready[0], &state, 1) == 1 && state == 'y';
    close(ready[0]);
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

HoldingProcess::HoldingProcess(const std::filesystem::path& file, const std::string& access, const std::string&)
    : HoldingProcess(file, openFlagsFor(access))
{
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
