#include "platform/file.hpp"

#include "platform/console.hpp"
#include "platform/open_file.hpp"
#include "platform/path.hpp"
#include "platform/posix/deletion_seam.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/kernel_file_system.hpp"
#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace varnel::platform {

namespace {

constexpr int maxLinkHops = 40;
// O_NONBLOCK: a lease held by another process fails the open at once instead
// of making it wait; it does not change regular file I/O.
constexpr int openFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

SystemError lastError() { return SystemError::fromCode(errno); }

// The program's own user, asked once.
uid_t effectiveUser()
{
    static const uid_t self = geteuid();
    return self;
}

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

// The name beside `path` for the moment between the last check and the
// unlink. One name for every run, so that the next run that visits the file
// finds what a run killed in that moment left, with one look.
std::string asideName(const std::string& path) { return path + ".varnel-deleting"; }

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

void pauseBriefly()
{
    timespec interval{0, 1000000L};
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR) { }
}

// Appends the bytes `descriptor` holds from `from` on to the file at `path`,
// made as `old` was when there is none.
std::int64_t appendTail(const std::string& path, const OwnedFd& descriptor, std::int64_t from, const struct stat& old)
{
    struct stat now { };
    if (fstat(descriptor.get(), &now) != 0 || now.st_size <= from)
        return 0;
    std::string tail(static_cast<std::size_t>(now.st_size - from), '\0');
    const ssize_t read = pread(descriptor.get(), tail.data(), tail.size(), from);
    if (read <= 0)
        return 0;
    tail.resize(static_cast<std::size_t>(read));
    const OwnedFd target(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, old.st_mode & 07777));
    if (!target.valid())
        return 0;
    struct stat made { };
    if (effectiveUser() == 0 && fstat(target.get(), &made) == 0 && made.st_uid == 0 && old.st_uid != 0)
        (void)fchown(target.get(), old.st_uid, old.st_gid);
    return write(target.get(), tail.data(), tail.size()) == static_cast<ssize_t>(tail.size())
        ? static_cast<std::int64_t>(tail.size())
        : 0;
}

// A writer that looked the name up just before the file was set aside
// reaches its open only after the unlink: its lease break shows it, too late
// for the name, and its lines go into the deleted file. Once it has let go
// (a bounded wait) they are added to the file now under the name, so none
// is lost.
void keepLateLines(
    const std::string& path, const OwnedFd& descriptor, std::int64_t measuredSize, const struct stat& old)
{
    // Its open goes on once the lease is dropped: first it shows among the
    // open files, then it lets go again.
    const auto othersHoldIt = [&] { return !testOtherDescriptors(identityOf(old), descriptor.get()).ok(); };
    int waited = 0;
    for (; waited < 100 && !othersHoldIt(); ++waited)
        pauseBriefly();
    for (; waited < 1000 && othersHoldIt(); ++waited)
        pauseBriefly();
    const std::int64_t kept = appendTail(path, descriptor, measuredSize, old);
    printErrorLine("Varnel: a program opened " + path + " while it was deleted; the " + std::to_string(kept)
        + " bytes it wrote to it then were added to " + path);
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

// The descriptor with the lines not yet written. Going away, it writes them
// and closes.
struct File::Handle : OpenFile {
    Handle(OwnedFd opened, std::int64_t size) : OpenFile(size), descriptor(std::move(opened)) { }
    // No one to report to here: close() is how a caller learns of a failure.
    ~Handle() override { flush(); }

    OwnedFd descriptor;
    // For a file opened to be measured: where it was found, whether the
    // name is a link to it, and whether the write lease is still held.
    std::string path;
    bool throughLink = false;
    bool leaseHeld = false;
    struct stat measured { };

    Status commitToDevice() override { return fsync(descriptor.get()) == 0 ? Status() : lastError(); }
    Status closeHandle() override { return descriptor.close(); }

protected:
    Result<std::size_t> writeAt(std::int64_t offset, std::string_view bytes) override
    {
        for (;;) {
            const ssize_t written = pwrite(descriptor.get(), bytes.data(), bytes.size(), offset);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                return SystemError::fromCode(written < 0 ? errno : ENOSPC);
            return static_cast<std::size_t>(written);
        }
    }

    void cutTo(std::int64_t length) override { (void)ftruncate(descriptor.get(), length); }

    std::optional<char> byteAt(std::int64_t offset) override
    {
        char byte = 0;
        if (pread(descriptor.get(), &byte, 1, offset) != 1)
            return std::nullopt;
        return byte;
    }
};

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

void setDeletionHook(DeletionHook hook) { deletionHook() = std::move(hook); }

Status File::deleteMeasured()
{
    if (!m_handle)
        return SystemError::fromCode(EBADF);
    const std::unique_ptr<Handle> handle(static_cast<Handle*>(m_handle.release()));
    if (handle->throughLink)
        return namedThroughLink;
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
