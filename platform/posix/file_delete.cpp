#include "platform/file.hpp"

#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/posix/act_lock.hpp"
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
#include <optional>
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

// Renames `name` to the first set-aside name that is free (another's file,
// link or folder may have one); which one it took.
Result<int> setAside(int folder, const std::string& name)
{
    for (int choice = 0; choice < asideNames; ++choice) {
        if (renameat2(folder, name.c_str(), folder, asideName(name, choice).c_str(), RENAME_NOREPLACE) == 0)
            return choice;
        if (errno != EEXIST)
            return lastError();
    }
    return SystemError::fromCode(EEXIST);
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
    const Result<int> choice = setAside(folder, file.name);
    if (!choice)
        return choice.error();
    const std::string aside = asideName(file.name, *choice);
    const std::string shownAside = asideName(file.path, *choice);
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
    // An opener waiting for the lease goes on at once, into the file kept.
    if (file.leaseHeld)
        dropLease(descriptor);
    return result;
}

// Who may own the program's own set-aside file: whoever owns the file
// under the name (the folder while the name is free), and this user.
bool ownerOfOwnLeftover(const WalkedPath& walked, uid_t owner)
{
    if (owner == effectiveUser())
        return true;
    struct stat named { };
    if (fstatat(walked.folder.get(), walked.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0)
        return owner == named.st_uid;
    return errno == ENOENT && fstat(walked.folder.get(), &named) == 0 && owner == named.st_uid;
}

// What `status` is, when it is not what a run sets aside: a regular file
// with one link of the right owner. A link, a FIFO or a folder was never a
// set-aside file; another user's file in a shared folder is not this
// program's to delete, though only its owner could have removed it.
std::optional<std::string> notOwnLeftover(const WalkedPath& walked, const struct stat& status)
{
    if (S_ISLNK(status.st_mode))
        return "a symbolic link";
    if (S_ISFIFO(status.st_mode))
        return "a FIFO";
    if (S_ISDIR(status.st_mode))
        return "a folder";
    if (!S_ISREG(status.st_mode))
        return "not a regular file";
    if (status.st_nlink != 1)
        return "a file with " + std::to_string(status.st_nlink) + " links";
    if (!ownerOfOwnLeftover(walked, status.st_uid))
        return "another user's file (UID " + std::to_string(status.st_uid) + ")";
    return std::nullopt;
}

SetAsideLeftover leftAlone(std::string reason)
{
    return {SetAsideLeftover::Outcome::leftAlone, {}, 0, std::move(reason)};
}

// Puts the leftover `aside` back under its name when the name is free, or
// deletes it when a newer file has the name and nobody holds it.
SetAsideLeftover settleOne(const WalkedPath& walked, const std::string& aside, LeftoverAction action)
{
    const int folder = walked.folder.get();
    // Looked at through a descriptor that opens nothing, and opened for
    // writing through that same descriptor, so what was looked at is what
    // is opened.
    OwnedFd looked(openat(folder, aside.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat status { };
    if (!looked.valid() || fstat(looked.get(), &status) != 0)
        return {};
    if (std::optional<std::string> why = notOwnLeftover(walked, status))
        return leftAlone(std::move(*why));
    // A run deleting the file right now holds it open: it is left to that run.
    const OwnedFd descriptor(::open(("/proc/self/fd/" + std::to_string(looked.get())).c_str(), O_RDWR | openFlags));
    // Gone before the held-open test, which would count it as a holder.
    (void)looked.close();
    if (!descriptor.valid() || fstat(descriptor.get(), &status) != 0)
        return {};
    const FileIdentity identity = identityOf(status);
    const Result<bool> lease = takeWriteLease(descriptor.get());
    if (!lease || (!*lease && !testOtherDescriptors(identity, descriptor.get())))
        return {};
    SetAsideLeftover settled{SetAsideLeftover::Outcome::none, {}, static_cast<std::int64_t>(status.st_size), {}};
    if (renameat2(folder, aside.c_str(), folder, walked.name.c_str(), RENAME_NOREPLACE) == 0)
        settled.outcome = SetAsideLeftover::Outcome::putBack;
    else if (errno == EEXIST && action == LeftoverAction::putBackOrDelete && isRegularFileAt(folder, walked.name)
        && !(*lease && leaseBroken(descriptor.get())) && sameFileAt(folder, aside, identity)
        && unlinkat(folder, aside.c_str(), 0) == 0)
        settled.outcome = SetAsideLeftover::Outcome::deleted;
    if (*lease)
        dropLease(descriptor.get());
    return settled;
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
    // Another run acting on the file (trimming it) finishes first.
    const ActLock act = lockForAct(handle->found.status);
    if (act.refusal)
        return heldByOtherProcess;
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

std::vector<SetAsideLeftover> settleSetAsideLeftovers(std::string_view name, LeftoverAction action)
{
    const std::string path = hostPath(name);
    // Only in the folder a deletion would act in: never through a link that
    // belongs to someone else.
    const Result<WalkedPath> walked = walkPath(path, Links::followTrusted, LastName::keep);
    if (!walked)
        return {};
    std::vector<SetAsideLeftover> settled;
    for (int choice = 0; choice < asideNames; ++choice) {
        struct stat status { };
        const std::string aside = asideName(walked->name, choice);
        if (fstatat(walked->folder.get(), aside.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        SetAsideLeftover leftover = settleOne(*walked, aside, action);
        if (leftover.outcome != SetAsideLeftover::Outcome::none) {
            leftover.leftoverName = asideName(path, choice);
            settled.push_back(std::move(leftover));
        }
    }
    return settled;
}

} // namespace varnel::platform
