#include "platform/end_request.hpp"

#include "platform/posix/owned_fd.hpp"

#include <array>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

constexpr std::array endSignals = {SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing else: the one write end of the watch
// alive at the moment.
volatile sig_atomic_t requestDescriptor = -1;

void onEndSignal(int)
{
    const int fd = requestDescriptor;
    if (fd >= 0) {
        const char request = 1;
        (void)!::write(fd, &request, 1); // a full pipe holds a request already
    }
}

} // namespace

// A pipe that the signal handler writes a byte into.
struct EndRequestWatch::Channel {
    OwnedFd readEnd;
    OwnedFd writeEnd;
};

EndRequestWatch::EndRequestWatch()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_channel = std::make_unique<Channel>(Channel{OwnedFd(ends[0]), OwnedFd(ends[1])});
    requestDescriptor = ends[1];
    struct sigaction action { };
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endSignals)
        sigaction(signal, &action, nullptr);
}

EndRequestWatch::~EndRequestWatch()
{
    if (!m_channel)
        return;
    for (const int signal : endSignals)
        std::signal(signal, SIG_DFL);
    // The handler lets go of the write end before the pipe closes.
    requestDescriptor = -1;
}

int EndRequestWatch::descriptor() const { return m_channel ? m_channel->readEnd.get() : -1; }

bool EndRequestWatch::requested() const
{
    if (!m_channel)
        return false;
    pollfd watched{m_channel->readEnd.get(), POLLIN, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & POLLIN) != 0;
}

} // namespace varnel::platform
