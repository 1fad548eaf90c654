#include "platform/end_request.hpp"

#include <array>
#include <csignal>
#include <fcntl.h>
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

EndRequestWatch::EndRequestWatch()
{
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readEnd = ends[0];
    m_writeEnd = ends[1];
    requestDescriptor = m_writeEnd;
    struct sigaction action { };
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : endSignals)
        sigaction(signal, &action, nullptr);
}

EndRequestWatch::~EndRequestWatch()
{
    if (m_readEnd < 0)
        return;
    for (const int signal : endSignals)
        std::signal(signal, SIG_DFL);
    requestDescriptor = -1;
    ::close(m_readEnd);
    ::close(m_writeEnd);
}

} // namespace varnel::platform
