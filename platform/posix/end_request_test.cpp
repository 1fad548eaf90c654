// End signals while the watch lives: each becomes a byte to read instead of
// the process's end, and the default actions come back with the watch's end.
#include "platform/end_request.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace varnel::platform {
namespace {

bool readable(int fd)
{
    pollfd watched{fd, POLLIN, 0};
    return ::poll(&watched, 1, 1000) == 1 && (watched.revents & POLLIN) != 0;
}

bool hasDefaultAction(int signal)
{
    struct sigaction current { };
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL;
}

TEST(EndRequestWatchTest, EachEndSignalBecomesARequestToReadAndTheDefaultsComeBack)
{
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        {
            const EndRequestWatch watch;
            ASSERT_GE(watch.descriptor(), 0);
            ASSERT_EQ(::raise(signal), 0); // the process lives on
            EXPECT_TRUE(readable(watch.descriptor()));
            char request = 0;
            EXPECT_EQ(::read(watch.descriptor(), &request, 1), 1);
        }
        EXPECT_TRUE(hasDefaultAction(signal));
    }
}

TEST(EndRequestWatchTest, ItsDescriptorsCloseWithIt)
{
    int descriptor = -1;
    {
        const EndRequestWatch watch;
        descriptor = watch.descriptor();
        ASSERT_GE(descriptor, 0);
    }
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1) << "the read end is still open";
}

} // namespace
} // namespace varnel::platform
