#include "platform/file.hpp"

#include "platform/path.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_handle.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/kernel_file_system.hpp"
#include "platform/posix/path_walk.hpp"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace varnel::platform {

namespace {

// What may be opened for writing at all: a regular file, looked at before the
// open, as opening a device or a FIFO for writing may do something by itself.
Status checkType(const struct stat& status)
{
    if (S_ISDIR(status.st_mode))
        return SystemError::fromCode(EISDIR);
    if (S_ISLNK(status.st_mode))
        return namedThroughLink; // put there since the links were followed
    if (!S_ISREG(status.st_mode))
        return SystemError::fromCode(EINVAL);
    return {};
}

// Whether the lease that proves nobody else has the file open is dropped at
// once (a file written while others may open it) or kept until the close
// (a file measured to be deleted).
enum class LeaseUse { testOnly, keep };

// The checks every file we open for our own work must pass before it is
// touched: a regular file with a write permission bit, held by nobody else.
// Gives whether a lease is now held. `lease`: the kept lease's taking, made
// before `status` was looked at.
Result<bool> checkOpened(const OwnedFd& descriptor, const struct stat& status, LeaseUse use, const Result<bool>& lease)
{
    if (Status type = checkType(status); !type)
        return type.error();
    // Root may write anything; a file without write bits is read-only all
    // the same, as it is on Windows.
    if ((status.st_mode & 0222) == 0)
        return SystemError::fromCode(EACCES);
    if (use == LeaseUse::testOnly) {
        if (Status nobody = testNobodyElseHasOpen(descriptor.get(), identityOf(status)); !nobody)
            return nobody.error();
        return false;
    }
    if (lease && !*lease) {
        if (Status nobody = testOtherDescriptors(identityOf(status), descriptor.get()); !nobody)
            return nobody.error();
    }
    return lease;
}

// An open, checked descriptor and whether it holds a write lease.
struct Checked {
    OwnedFd descriptor;
    bool leaseHeld = false;
};

// Opens the existing file `at` names with `flags` and checks it; the
// descriptor is closed on failure. `status` gets what the open file is.
Result<Checked> openChecked(const WalkedPath& at, int flags, LeaseUse use, struct stat& status)
{
    // Looked at first through a descriptor of the name itself, which opens
    // nothing for reading or writing: opening a device or a FIFO for
    // writing may do something by itself.
    OwnedFd looked(openat(at.folder.get(), at.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!looked.valid() || fstat(looked.get(), &status) != 0)
        return lastError();
    if (Status type = checkType(status); !type)
        return type.error();
    if (onKernelFileSystem(looked.get(), status))
        return SystemError::fromCode(EPERM);
    const FileIdentity identity = identityOf(status);
    // Gone before the held-open test, which would count it as a holder.
    (void)looked.close();
    OwnedFd descriptor(openat(at.folder.get(), at.name.c_str(), flags | openFlags | O_NOFOLLOW));
    if (!descriptor.valid())
        return errno == EWOULDBLOCK ? heldByOtherProcess : errno == ELOOP ? namedThroughLink : lastError();
    // A kept lease is taken before the look, so the size seen is the size
    // under the lease: nobody writes it from then on without breaking the
    // lease, and a deletion needs no second look.
    const Result<bool> kept = use == LeaseUse::keep ? takeWriteLease(descriptor.get()) : Result<bool>(false);
    if (fstat(descriptor.get(), &status) != 0)
        return lastError();
    // The checks above were of another file, swapped in since.
    if (identityOf(status) != identity)
        return swappedMeanwhile;
    const Result<bool> lease = checkOpened(descriptor, status, use, kept);
    if (!lease)
        return lease.error();
    return Checked{std::move(descriptor), *lease};
}

// A user for a person: "user nobody (UID 65534)", or the bare number.
std::string userWords(uid_t user)
{
    struct passwd entry { };
    struct passwd* found = nullptr;
    char buffer[4096];
    const std::string number = "UID " + std::to_string(user);
    if (getpwuid_r(user, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr)
        return number;
    return "user " + std::string(found->pw_name) + " (" + number + ")";
}

// A new, empty file; never through a link and never over anything there.
Status createExclusively(const WalkedPath& at)
{
    OwnedFd descriptor(
        openat(at.folder.get(), at.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | openFlags, 0666));
    if (!descriptor.valid())
        return lastError();
    return descriptor.close();
}

} // namespace

Result<File> File::openUnshared(std::string_view name, Links links)
{
    const Result<WalkedPath> walked = walkPath(hostPath(name), links, LastName::follow);
    if (!walked)
        return walked.error();
    struct stat status { };
    Result<Checked> checked = openChecked(*walked, O_RDWR, LeaseUse::testOnly, status);
    if (!checked)
        return checked.error();
    const auto size = static_cast<std::int64_t>(status.st_size);
    return File(std::make_unique<Handle>(std::move(checked->descriptor), size), size, identityOf(status));
}

Result<File> File::openToMeasure(std::string_view name)
{
    std::string path = hostPath(name);
    // Measured through a link of root or this user, but never deleted
    // through one; the folders walked are the ones a deletion acts in.
    Result<WalkedPath> walked = walkPath(path, Links::followTrusted, LastName::follow);
    if (!walked)
        return walked.error();
    struct stat status { };
    Result<Checked> checked = openChecked(*walked, O_RDWR, LeaseUse::keep, status);
    if (!checked)
        return checked.error();
    const auto size = static_cast<std::int64_t>(status.st_size);
    auto handle = std::make_unique<Handle>(std::move(checked->descriptor), size);
    handle->found = {std::move(walked->folder), std::move(walked->name), std::move(path), walked->throughLink,
        checked->leaseHeld, status};
    return File(std::move(handle), size, identityOf(status));
}

File::Handle& File::handle() const { return static_cast<Handle&>(*m_handle); }

Status createOrReplace(std::string_view name)
{
    const Result<WalkedPath> walked = walkPath(hostPath(name), Links::followTrusted, LastName::follow);
    if (!walked)
        return walked.error();
    const Status created = createExclusively(*walked);
    if (created || created.error().code != EEXIST)
        return created;
    // Something is there: only a regular file that nobody holds is replaced.
    struct stat status { };
    const Result<Checked> existing = openChecked(*walked, O_WRONLY, LeaseUse::testOnly, status);
    if (!existing)
        return existing.error();
    if (unlinkat(walked->folder.get(), walked->name.c_str(), 0) == 0)
        return createExclusively(*walked);
    // The name cannot go: the file is emptied instead.
    if (ftruncate(existing->descriptor.get(), 0) != 0)
        return lastError();
    return {};
}

std::string describeUntrustedLink(std::string_view name)
{
    RefusedLink refused;
    const Result<WalkedPath> walked = walkPath(hostPath(name), Links::followTrusted, LastName::follow, &refused);
    if (walked || walked.error().kind != SystemError::Kind::untrustedLink)
        return {};
    return refused.path + ", a symbolic link of " + userWords(refused.owner);
}

} // namespace varnel::platform
