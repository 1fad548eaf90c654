#include "platform/file.hpp"

#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/posix/act_lock.hpp"
#include "platform/posix/deletion_seam.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_handle.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/late_lines.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace varnel::platform {

namespace {

bool isRegularFile(const std::string& path)
{
    struct stat status { };
    return lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

using DeletionHook = std::function<void(DeletionMoment, const std::string&, int)>;

// Tests' hook into the moments of a deletion; never set in the program.
DeletionHook& deletionHook()
{
    static DeletionHook hook;
    return hook;
}

void stepInto(DeletionMoment moment, const std::string& aside, const OwnedFd& descriptor)
{
    if (deletionHook())
        deletionHook()(moment, aside, descriptor.get());
}

// Renames the file aside and unlinks it there, or renames it back. Under a
// write lease an opener that found the file by its name before it was
// renamed shows as a lease break and keeps it; without a lease (refused) the
// processes' descriptors are looked at on the renamed file.
Status deleteAside(const std::string& path, const OwnedFd& descriptor, FileIdentity measured, bool leaseHeld)
{
    const std::string aside = asideName(path);
    if (renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), RENAME_NOREPLACE) != 0)
        return lastError();
    stepInto(DeletionMoment::setAside, aside, descriptor);
    // Another file may have taken the name between the open and the rename.
    Status result = !sameFile(aside, measured) ? Status(swappedMeanwhile)
        : leaseHeld                            ? (leaseBroken(descriptor.get()) ? Status(heldByOtherProcess) : Status())
                                               : testOtherDescriptors(measured, descriptor.get());
    if (result && unlink(aside.c_str()) == 0) {
        stepInto(DeletionMoment::unlinked, aside, descriptor);
        return {};
    }
    if (result)
        result = lastError();
    // Kept: back under its name, never over a file made there meanwhile.
    if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0)
        printErrorLine("Varnel: a new file took the name of " + path + " while it was checked; kept as " + aside);
    return result;
}

} // namespace

void setDeletionHook(DeletionHook hook) { deletionHook() = std::move(hook); }

Status File::deleteMeasured()
{
    if (!m_handle)
        return SystemError::fromCode(EBADF);
    const std::unique_ptr<Handle> handle(static_cast<Handle*>(m_handle.release()));
    if (handle->throughLink)
        return namedThroughLink;
    // Another run acting on the file (trimming it) finishes first.
    const ActLock act = lockForAct(handle->measured);
    if (act.refusal)
        return heldByOtherProcess;
    // Without a lease a writer may have opened, written and closed at any
    // time since the measurement: its lines would be lost. Under one, the
    // size was measured under it and a writer shows as its break.
    if (!handle->leaseHeld) {
        struct stat status { };
        if (fstat(handle->descriptor.get(), &status) != 0)
            return lastError();
        if (status.st_size != m_size)
            return swappedMeanwhile;
    }
    Status result = deleteAside(handle->path, handle->descriptor, m_identity, handle->leaseHeld);
    if (result && handle->leaseHeld && leaseBroken(handle->descriptor.get())) {
        // Let go, so that the writer's open goes on and it can finish.
        dropLease(handle->descriptor.get());
        keepLateLines(handle->path, handle->descriptor, m_size, handle->measured);
    }
    return result;
}

Status deleteMeasuredFile(std::string_view name, FileIdentity measured, std::int64_t measuredSize)
{
    Result<File> file = File::openToMeasure(name);
    if (!file)
        return file.error();
    if (file->identity() != measured || file->size() != measuredSize)
        return swappedMeanwhile;
    return file->deleteMeasured();
}

SetAsideLeftover settleSetAsideLeftover(std::string_view name, LeftoverAction action)
{
    const std::string path = hostPath(name);
    const std::string aside = asideName(path);
    struct stat status { };
    if (lstat(aside.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    // A run deleting the file right now holds it open: it is left to that run.
    const OwnedFd descriptor(::open(aside.c_str(), O_RDWR | O_NOFOLLOW | openFlags));
    if (!descriptor.valid() || fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    const FileIdentity identity = identityOf(status);
    const Result<bool> lease = takeWriteLease(descriptor.get());
    if (!lease || (!*lease && !testOtherDescriptors(identity, descriptor.get())))
        return {};
    SetAsideLeftover settled{SetAsideLeftover::Outcome::none, aside, static_cast<std::int64_t>(status.st_size)};
    if (renameat2(AT_FDCWD, aside.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0)
        settled.outcome = SetAsideLeftover::Outcome::putBack;
    else if (errno == EEXIST && action == LeftoverAction::putBackOrDelete && isRegularFile(path)
        && !(*lease && leaseBroken(descriptor.get())) && sameFile(aside, identity) && unlink(aside.c_str()) == 0)
        settled.outcome = SetAsideLeftover::Outcome::deleted;
    if (*lease)
        dropLease(descriptor.get());
    return settled;
}

} // namespace varnel::platform
