#include "platform/process.hpp"

#include "platform/posix/owned_fd.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

constexpr std::array endSignals = {SIGTERM, SIGINT, SIGHUP};

void openClosedStandardDescriptors()
{
    // One look at all three: a closed one shows as POLLNVAL.
    std::array<pollfd, 3> standard{{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}};
    while (poll(standard.data(), standard.size(), 0) < 0) {
        if (errno == EINTR)
            continue;
        for (pollfd& each : standard)
            each.revents = fcntl(each.fd, F_GETFD) == -1 ? POLLNVAL : 0;
        break;
    }
    for (int fd = 0; fd <= 2; ++fd) {
        if ((standard[static_cast<std::size_t>(fd)].revents & POLLNVAL) == 0)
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
    sigset_t held;
    sigemptyset(&held);
    for (const int signal : endSignals)
        sigaddset(&held, signal);
    sigset_t before;
    sigemptyset(&before);
    sigprocmask(SIG_BLOCK, &held, &before);
    // Those held before stay held when we let go.
    for (std::size_t i = 0; i < endSignals.size(); ++i) {
        if (sigismember(&before, endSignals[i]) != 1)
            m_newlyHeld |= 1 << i;
    }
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
