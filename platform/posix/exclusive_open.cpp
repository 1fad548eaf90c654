#include "platform/posix/exclusive_open.hpp"

#include "platform/posix/file_identity.hpp"
#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

bool isNumber(const char* name)
{
    if (*name == '\0')
        return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9')
            return false;
    }
    return true;
}

// What looking at a process that ended since /proc was read gives.
bool endedMeanwhile(int error) { return error == ENOENT || error == ESRCH; }

// What a look at one process's descriptors found.
enum class Look { notHeld, held, cannotLook };

// Whether a process's descriptors hold the file.
Look descriptorsHold(const OwnedFd& processDirectory, FileIdentity identity, bool ownProcess, int ownDescriptor)
{
    OwnedFd fdDirectory(openat(processDirectory.get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fdDirectory.valid())
        return endedMeanwhile(errno) ? Look::notHeld : Look::cannotLook;
    const DirectoryStream entries = openDirectoryStream(std::move(fdDirectory));
    if (!entries)
        return Look::cannotLook;
    while (const dirent* entry = readdir(entries.get())) {
        if (!isNumber(entry->d_name))
            continue;
        if (ownProcess && std::atoi(entry->d_name) == ownDescriptor)
            continue;
        struct stat target { };
        // Following the descriptor's link gives the open file itself.
        if (fstatat(dirfd(entries.get()), entry->d_name, &target, 0) == 0 && identityOf(target) == identity)
            return Look::held;
    }
    return Look::notHeld;
}

} // namespace

Status testOtherDescriptors(FileIdentity identity, int ownDescriptor)
{
    const DirectoryStream processes = openDirectoryStream(OwnedFd(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!processes)
        return holdersUnknown;
    const long self = static_cast<long>(getpid());
    bool unknown = false;
    // Looked through to the end: a holder found is a truer reason than doubt.
    while (const dirent* entry = readdir(processes.get())) {
        if (!isNumber(entry->d_name))
            continue;
        const OwnedFd processDirectory(
            openat(dirfd(processes.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!processDirectory.valid()) {
            unknown = unknown || !endedMeanwhile(errno);
            continue;
        }
        const Look look = descriptorsHold(processDirectory, identity, std::atol(entry->d_name) == self, ownDescriptor);
        if (look == Look::held)
            return heldByOtherProcess;
        unknown = unknown || look == Look::cannotLook;
    }
    if (unknown)
        return holdersUnknown;
    return {};
}

void quietLeaseBreaks(int descriptor)
{
    // SIGIO is ignored once for the whole process rather than another signal
    // asked for on every descriptor. Where a handler is on SIGIO already it
    // stays, and each descriptor is signalled with SIGURG (ignored by
    // default) instead. Programs this one starts get SIGIO back at its default.
    static const bool ignored = [] {
        struct sigaction ignore { };
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        struct sigaction before { };
        if (sigaction(SIGIO, &ignore, &before) != 0)
            return false;
        const bool handled
            = (before.sa_flags & SA_SIGINFO) != 0 || (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN);
        if (!handled)
            return true;
        (void)sigaction(SIGIO, &before, nullptr);
        return false;
    }();
    if (!ignored)
        (void)fcntl(descriptor, F_SETSIG, SIGURG);
}

Result<bool> takeWriteLease(int descriptor)
{
    quietLeaseBreaks(descriptor);
    if (fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0)
        return true;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return heldByOtherProcess;
    return false;
}

bool leaseBroken(int descriptor) { return fcntl(descriptor, F_GETLEASE) != F_WRLCK; }

void dropLease(int descriptor) { fcntl(descriptor, F_SETLEASE, F_UNLCK); }

Status testNobodyElseHasOpen(int descriptor, FileIdentity identity)
{
    // An open by someone else in the moment the test lease exists breaks it.
    quietLeaseBreaks(descriptor);
    if (fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0) {
        // Only a test: a held lease would make other processes' opens wait.
        fcntl(descriptor, F_SETLEASE, F_UNLCK);
        return {};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return heldByOtherProcess;
    // Refused (not the owner and no CAP_LEASE, no leases on this file system):
    // the processes' descriptors decide.
    return testOtherDescriptors(identity, descriptor);
}

} // namespace varnel::platform
