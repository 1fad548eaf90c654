#include "platform/file.hpp"

#include "platform/path.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_handle.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/kernel_file_system.hpp"

#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace varnel::platform {

namespace {

constexpr int maxLinkHops = 40;

// The path that `name` leads to through the links `links` allows in its last
// component; a missing last name is given back as it is, for a creation.
// `looked` gets what the last look at that path found, when one was made.
Result<std::string> resolvedPath(std::string_view name, Links links, std::optional<struct stat>& looked)
{
    std::string current = hostPath(name);
    looked.reset();
    if (links == Links::followAny)
        return current;
    const uid_t self = effectiveUser();
    for (int hop = 0; hop < maxLinkHops; ++hop) {
        struct stat status { };
        if (lstat(current.c_str(), &status) != 0)
            return errno == ENOENT ? Result<std::string>(current) : lastError();
        if (!S_ISLNK(status.st_mode)) {
            looked = status;
            return current;
        }
        if (status.st_uid != 0 && status.st_uid != self)
            return untrustedLink;
        char target[PATH_MAX];
        const ssize_t length = readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target)
            return SystemError::fromCode(length < 0 ? errno : ENAMETOOLONG);
        const std::string link(target, static_cast<std::size_t>(length));
        current = link.front() == '/' ? link : splitPath(current, "/").directory + link;
    }
    return SystemError::fromCode(ELOOP);
}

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

// Opens the existing file at `path` with `flags` and checks it; the
// descriptor is closed on failure. `status` is what a look at the path
// (lstat, or stat through links) found, or nothing yet.
Result<Checked> openChecked(const std::string& path, int flags, Links links, std::optional<struct stat> looked,
    LeaseUse use, struct stat& status)
{
    const bool followsLast = links == Links::followAny;
    if (looked)
        status = *looked;
    else if ((followsLast ? stat(path.c_str(), &status) : lstat(path.c_str(), &status)) != 0)
        return lastError();
    if (Status type = checkType(status); !type)
        return type.error();
    if (onKernelFileSystem(path, status))
        return SystemError::fromCode(EPERM);
    const FileIdentity identity = identityOf(status);
    OwnedFd descriptor(::open(path.c_str(), flags | openFlags | (followsLast ? 0 : O_NOFOLLOW)));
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

// A new, empty file; never through a link and never over anything there.
Status createExclusively(const std::string& path)
{
    OwnedFd descriptor(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | openFlags, 0666));
    if (!descriptor.valid())
        return lastError();
    return descriptor.close();
}

} // namespace

Result<File> File::openUnshared(std::string_view name, Links links)
{
    std::optional<struct stat> looked;
    const Result<std::string> path = resolvedPath(name, links, looked);
    if (!path)
        return path.error();
    // The look along the links found nothing there.
    if (links == Links::followTrusted && !looked)
        return SystemError::fromCode(ENOENT);
    struct stat status { };
    Result<Checked> checked = openChecked(*path, O_RDWR, links, looked, LeaseUse::testOnly, status);
    if (!checked)
        return checked.error();
    const auto size = static_cast<std::int64_t>(status.st_size);
    return File(std::make_unique<Handle>(std::move(checked->descriptor), size), size, identityOf(status));
}

Result<File> File::openToMeasure(std::string_view name)
{
    std::string path = hostPath(name);
    struct stat status { };
    if (lstat(path.c_str(), &status) != 0)
        return lastError();
    // Measured through a link, but never deleted through one.
    const bool throughLink = S_ISLNK(status.st_mode);
    const std::optional<struct stat> looked = throughLink ? std::nullopt : std::optional(status);
    Result<Checked> checked = openChecked(path, O_RDWR, Links::followAny, looked, LeaseUse::keep, status);
    if (!checked)
        return checked.error();
    const auto size = static_cast<std::int64_t>(status.st_size);
    auto handle = std::make_unique<Handle>(std::move(checked->descriptor), size);
    handle->path = std::move(path);
    handle->throughLink = throughLink;
    handle->leaseHeld = checked->leaseHeld;
    handle->measured = status;
    return File(std::move(handle), size, identityOf(status));
}

File::Handle& File::handle() const { return static_cast<Handle&>(*m_handle); }

Status createOrReplace(std::string_view name)
{
    std::optional<struct stat> looked;
    const Result<std::string> path = resolvedPath(name, Links::followTrusted, looked);
    if (!path)
        return path.error();
    const Status created = createExclusively(*path);
    if (created || created.error().code != EEXIST)
        return created;
    // Something is there: only a regular file that nobody holds is replaced.
    struct stat status { };
    const Result<Checked> existing
        = openChecked(*path, O_WRONLY, Links::followTrusted, std::nullopt, LeaseUse::testOnly, status);
    if (!existing)
        return existing.error();
    if (unlink(path->c_str()) == 0)
        return createExclusively(*path);
    // The name cannot go: the file is emptied instead.
    if (ftruncate(existing->descriptor.get(), 0) != 0)
        return lastError();
    return {};
}

} // namespace varnel::platform
