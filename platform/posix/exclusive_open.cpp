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

bool descriptorsHold(const OwnedFd& processDirectory, FileIdentity identity, bool ownProcess, int ownDescriptor)
{
    // Gone meanwhile, or not ours to look at, when it cannot be read.
    const DirectoryStream entries
        = openDirectoryStream(OwnedFd(openat(processDirectory.get(), "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!entries)
        return false;
    while (const dirent* entry = readdir(entries.get())) {
        if (!isNumber(entry->d_name))
            continue;
        if (ownProcess && std::atoi(entry->d_name) == ownDescriptor)
            continue;
        struct stat target { };
        // Following the descriptor's link gives the open file itself.
        if (fstatat(dirfd(entries.get()), entry->d_name, &target, 0) == 0 && identityOf(target) == identity)
            return true;
    }
    return false;
}

} // namespace

bool otherDescriptorHolds(FileIdentity identity, int ownDescriptor)
{
    const DirectoryStream processes = openDirectoryStream(OwnedFd(open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!processes)
        return false;
    const long self = static_cast<long>(getpid());
    while (const dirent* entry = readdir(processes.get())) {
        if (!isNumber(entry->d_name))
            continue;
        const OwnedFd processDirectory(
            openat(dirfd(processes.get()), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!processDirectory.valid())
            continue;
        if (descriptorsHold(processDirectory, identity, std::atol(entry->d_name) == self, ownDescriptor))
            return true;
    }
    return false;
}

Status testNobodyElseHasOpen(int descriptor, FileIdentity identity)
{
    // A lease break would be signalled to us; SIGURG is ignored by default,
    // so an open by someone else in the moment the test lease exists cannot
    // end the program (SIGIO, the default, would).
    fcntl(descriptor, F_SETSIG, SIGURG);
    if (fcntl(descriptor, F_SETLEASE, F_WRLCK) == 0) {
        // Only a test: a held lease would make other processes' opens wait.
        fcntl(descriptor, F_SETLEASE, F_UNLCK);
        return {};
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        return heldByOtherProcess;
    // Refused (not the owner and no CAP_LEASE, no leases on this file system).
    if (otherDescriptorHolds(identity, descriptor))
        return heldByOtherProcess;
    return {};
}

} // namespace varnel::platform
