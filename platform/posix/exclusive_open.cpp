#include "platform/posix/exclusive_open.hpp"

#include "platform/posix/proc_holders.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>

namespace varnel::platform {

Status testOtherDescriptors(FileIdentity identity, int ownDescriptor)
{
    const ProcHolders found
        = findProcHolders(HolderQuestion{identity, HolderLook::anyone, OwnProcess::othersCount, ownDescriptor});
    if (!found.holders.empty())
        return heldByOtherProcess;
    if (found.hidden > 0)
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
