#include "platform/file.hpp"

#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/posix/deletion_seam.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_handle.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/late_lines.hpp"
#include "platform/posix/path_walk.hpp"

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

bool isRegularFileAt(int folder, const std::string& name)
{
    struct stat status { };
    return fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode);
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
// Every name is taken in the folder walked at the measurement, so the folder
// checked is the folder acted in.
Status deleteAside(const MeasuredFile& file, const OwnedFd& opened, FileIdentity measured)
{
    const int folder = file.folder.get();
    const std::string aside = asideName(file.name);
    const std::string shownAside = asideName(file.path);
    if (renameat2(folder, file.name.c_str(), folder, aside.c_str(), RENAME_NOREPLACE) != 0)
        return lastError();
    stepInto(DeletionMoment::setAside, shownAside, opened);
    // Another file may have taken the name between the open and the rename.
    const int descriptor = opened.get();
    Status result = !sameFileAt(folder, aside, measured) ? Status(swappedMeanwhile)
        : file.leaseHeld ? (leaseBroken(descriptor) ? Status(heldByOtherProcess) : Status())
                         : testOtherDescriptors(measured, descriptor);
    if (result && unlinkat(folder, aside.c_str(), 0) == 0) {
        stepInto(DeletionMoment::unlinked, shownAside, opened);
        return {};
    }
    if (result)
        result = lastError();
    // Kept: back under its name, never over a file made there meanwhile.
    if (renameat2(folder, aside.c_str(), folder, file.name.c_str(), RENAME_NOREPLACE) != 0)
        printErrorLine(
            "Varnel: a new file took the name of " + file.path + " while it was checked; kept as " + shownAside);
    return result;
}

} // namespace

void setDeletionHook(DeletionHook hook) { deletionHook() = std::move(hook); }

Status File::deleteMeasured()
{
    if (!m_handle)
        return SystemError::fromCode(EBADF);
    const std::unique_ptr<Handle> handle(static_cast<Handle*>(m_handle.release()));
    const MeasuredFile& found = handle->found;
    if (found.throughLink)
        return namedThroughLink;
    // Without a lease a writer may have opened, written and closed at any
    // time since the measurement: its lines would be lost. Under one, the
    // size was measured under it and a writer shows as its break.
    if (!found.leaseHeld) {
        struct stat status { };
        if (fstat(handle->descriptor.get(), &status) != 0)
            return lastError();
        if (status.st_size != m_size)
            return swappedMeanwhile;
    }
    Status result = deleteAside(found, handle->descriptor, m_identity);
    if (result && found.leaseHeld && leaseBroken(handle->descriptor.get())) {
        // Let go, so that the writer's open goes on and it can finish.
        dropLease(handle->descriptor.get());
        keepLateLines(found, handle->descriptor, m_size);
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
    // Only in the folder a deletion would act in: never through a link that
    // belongs to someone else.
    const Result<WalkedPath> walked = walkPath(path, Links::followTrusted, LastName::keep);
    if (!walked)
        return {};
    const int folder = walked->folder.get();
    const std::string aside = asideName(walked->name);
    struct stat status { };
    if (fstatat(folder, aside.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(status.st_mode))
        return {};
    // A run deleting the file right now holds it open: it is left to that run.
    const OwnedFd descriptor(openat(folder, aside.c_str(), O_RDWR | O_NOFOLLOW | openFlags));
    if (!descriptor.valid() || fstat(descriptor.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return {};
    const FileIdentity identity = identityOf(status);
    const Result<bool> lease = takeWriteLease(descriptor.get());
    if (!lease || (!*lease && !testOtherDescriptors(identity, descriptor.get())))
        return {};
    SetAsideLeftover settled{
        SetAsideLeftover::Outcome::none, asideName(path), static_cast<std::int64_t>(status.st_size)};
    if (renameat2(folder, aside.c_str(), folder, walked->name.c_str(), RENAME_NOREPLACE) == 0)
        settled.outcome = SetAsideLeftover::Outcome::putBack;
    else if (errno == EEXIST && action == LeftoverAction::putBackOrDelete && isRegularFileAt(folder, walked->name)
        && !(*lease && leaseBroken(descriptor.get())) && sameFileAt(folder, aside, identity)
        && unlinkat(folder, aside.c_str(), 0) == 0)
        settled.outcome = SetAsideLeftover::Outcome::deleted;
    if (*lease)
        dropLease(descriptor.get());
    return settled;
}

} // namespace varnel::platform
