#include "platform/process.hpp"

#include "platform/posix/owned_fd.hpp"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

constexpr std::array endSignals = {SIGTERM, SIGINT, SIGHUP};

void openClosedStandardDescriptors()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1)
            continue;
        // The lowest free number is taken, which is this one.
        OwnedFd opened(::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY));
        if (opened.get() == fd)
            (void)opened.release(); // stays open for the life of the process
    }
}

} // namespace

void prepareProcess()
{
    openClosedStandardDescriptors();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

HeldEndSignals::HeldEndSignals()
{
    sigset_t before;
    sigemptyset(&before);
    sigprocmask(SIG_SETMASK, nullptr, &before);
    sigset_t held;
    sigemptyset(&held);
    for (std::size_t i = 0; i < endSignals.size(); ++i) {
        if (sigismember(&before, endSignals[i]) == 1)
            continue;
        sigaddset(&held, endSignals[i]);
        m_newlyHeld |= 1 << i;
    }
    sigprocmask(SIG_BLOCK, &held, nullptr);
}

HeldEndSignals::~HeldEndSignals()
{
    sigset_t released;
    sigemptyset(&released);
    for (std::size_t i = 0; i < endSignals.size(); ++i) {
        if ((m_newlyHeld & (1 << i)) != 0)
            sigaddset(&released, endSignals[i]);
    }
    sigprocmask(SIG_UNBLOCK, &released, nullptr);
}

} // namespace varnel::platform
