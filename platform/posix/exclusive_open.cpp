#include "platform/posix/exclusive_open.hpp"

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

bool descriptorsHold(int processDirectory, FileIdentity identity, bool ownProcess, int ownDescriptor)
{
    const int fdDirectory = openat(processDirectory, "fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fdDirectory < 0)
        return false; // gone meanwhile, or not ours to look at
    DIR* entries = fdopendir(fdDirectory);
    if (entries == nullptr) {
        ::close(fdDirectory);
        return false;
    }
    bool holds = false;
    while (const dirent* entry = readdir(entries)) {
        if (!isNumber(entry->d_name))
            continue;
        if (ownProcess && std::atoi(entry->d_name) == ownDescriptor)
            continue;
        struct stat target { };
        // Following the descriptor's link gives the open file itself.
        if (fstatat(fdDirectory, entry->d_name, &target, 0) == 0 && target.st_dev == identity.device
            && target.st_ino == identity.inode) {
            holds = true;
            break;
        }
    }
    closedir(entries);
    return holds;
}

} // namespace

bool otherDescriptorHolds(FileIdentity identity, int ownDescriptor)
{
    DIR* processes = opendir("/proc");
    if (processes == nullptr)
        return false;
    const long self = static_cast<long>(getpid());
    bool holds = false;
    while (const dirent* entry = readdir(processes)) {
        if (!isNumber(entry->d_name))
            continue;
        const int processDirectory = openat(dirfd(processes), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (processDirectory < 0)
            continue;
        holds = descriptorsHold(processDirectory, identity, std::atol(entry->d_name) == self, ownDescriptor);
        ::close(processDirectory);
        if (holds)
            break;
    }
    closedir(processes);
    return holds;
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
        return SystemError{heldByOtherProcess};
    // Refused (not the owner and no CAP_LEASE, no leases on this file system).
    if (otherDescriptorHolds(identity, descriptor))
        return SystemError{heldByOtherProcess};
    return {};
}

} // namespace varnel::platform
