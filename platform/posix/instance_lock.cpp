#include "platform/instance_lock.hpp"

#include "platform/path.hpp"
#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace varnel::platform {

namespace {

constexpr long pollMilliseconds = 10;

// The run log's full path, its directory with every link followed, so that
// two spellings of one run log name one lock.
std::string fullPath(std::string_view runLogPath)
{
    const std::string path = hostPath(runLogPath);
    const std::size_t slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
    char resolved[PATH_MAX];
    if (realpath(directory.c_str(), resolved) == nullptr)
        return path;
    return std::string(resolved) + "/" + last;
}

// An abstract socket name: no file is made, none is left behind by a killed
// process, and the kernel gives it up when the process ends. The path is
// hashed, as a socket name is short.
sockaddr_un lockAddress(std::string_view runLogPath, socklen_t& length)
{
    std::uint64_t hash = 14695981039346656037ull; // FNV-1a
    for (const char c : fullPath(runLogPath)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char name[64];
    const int size = std::snprintf(name, sizeof name, "varnel-run-log-%016llx", static_cast<unsigned long long>(hash));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name, static_cast<std::size_t>(size));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<std::size_t>(size));
    return address;
}

void pause(long milliseconds)
{
    timespec interval{0, milliseconds * 1000000L};
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR) { }
}

} // namespace

// An abstract socket bound to the lock's name.
struct InstanceLock::Held {
    OwnedFd socket;
};

InstanceLock::InstanceLock() = default;
InstanceLock::InstanceLock(std::unique_ptr<Held> held) : m_held(std::move(held)) { }
InstanceLock::InstanceLock(InstanceLock&& other) noexcept = default;
InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept = default;
InstanceLock::~InstanceLock() = default;

InstanceLock InstanceLock::acquire(std::string_view runLogPath, std::chrono::milliseconds longest)
{
    socklen_t length = 0;
    const sockaddr_un address = lockAddress(runLogPath, length);
    OwnedFd handle(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!handle.valid())
        return {};
    for (long waited = 0;; waited += pollMilliseconds) {
        if (::bind(handle.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return InstanceLock(std::make_unique<Held>(Held{std::move(handle)}));
        if (errno != EADDRINUSE || waited >= longest.count())
            return {};
        pause(pollMilliseconds);
    }
}

} // namespace varnel::platform
