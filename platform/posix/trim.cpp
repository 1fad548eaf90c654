#include "platform/trim.hpp"

#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/posix/act_lock.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_handle.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/kernel_file_system.hpp"
#include "platform/posix/owned_fd.hpp"
#include "platform/posix/path_walk.hpp"
#include "platform/posix/proc_holders.hpp"
#include "platform/posix/trim_head.hpp"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace varnel::platform {

namespace {

TrimOutcome refused(const TrimOutcome& measured, std::string reason)
{
    TrimOutcome outcome = measured;
    outcome.kind = TrimOutcome::Kind::refused;
    outcome.reason = std::move(reason);
    return outcome;
}

std::string errnoReason(int code) { return errorText(SystemError::fromCode(code)); }

// Why the file's own attributes forbid changing it, if they do.
std::optional<std::string> attributeRefusal(int descriptor)
{
    int attributes = 0;
    if (ioctl(descriptor, FS_IOC_GETFLAGS, &attributes) != 0)
        return std::nullopt; // a file system without such attributes
    if ((attributes & FS_APPEND_FL) != 0)
        return "the file is append-only (chattr +a)";
    if ((attributes & FS_IMMUTABLE_FL) != 0)
        return "the file is immutable (chattr +i)";
    return std::nullopt;
}

// Why the processes holding the file rule a trim out, if they do: a writer
// that writes at its own offset would write into the moved lines, and a
// mapping would fault past the new end.
std::optional<std::string> holderRefusal(const struct stat& file)
{
    const ProcHolders found = findProcHolders(HolderQuestion{identityOf(file), HolderLook::howAndMaps});
    std::vector<ProcessSeen> seen;
    for (const ProcHolder& holder : found.holders)
        seen.push_back(holder.process);
    for (const ProcHolder& holder : found.holders) {
        const std::string who = openerWords(seen, holder.process);
        if (holder.writesWithoutAppend)
            return who + " writes to it without O_APPEND";
        if (holder.flagsUnreadable)
            return "the open flags of " + who + " cannot be read";
        if (holder.maps)
            return who + " maps it into memory";
    }
    if (found.hidden > 0)
        return std::to_string(found.hidden) + " processes cannot be looked at (running as root can)";
    return std::nullopt;
}

// Reads the bytes from `from` up to `size` in pieces, until `enough` says
// the bytes so far suffice; nullopt when a read fails (or ends early).
template <typename Enough>
std::optional<std::string> readWhile(int descriptor, std::int64_t from, std::int64_t size, Enough enough)
{
    std::string bytes;
    char buffer[65536];
    for (std::int64_t at = from; at < size;) {
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::int64_t>(sizeof buffer, size - at));
        const ssize_t got = pread(descriptor, buffer, wanted, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
        if (enough(bytes))
            break;
    }
    return bytes;
}

Status writeAllAt(int descriptor, std::string_view bytes, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote
            = pwrite(descriptor, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset) + done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return SystemError::fromCode(wrote < 0 ? errno : EIO);
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

std::string punchRefusal(int code)
{
    if (code == EOPNOTSUPP)
        return "the file system cannot free a file's blocks in place (FALLOC_FL_PUNCH_HOLE)";
    if (code == EPERM)
        return "the file may not be changed (append-only or immutable)";
    return "freeing its first blocks failed: " + errnoReason(code);
}

// The size that counts against the limit: the length, or where the trim
// frees blocks in place, the space the file takes on disk.
std::int64_t countedSize(const struct stat& file, TrimWay way)
{
    return way == TrimWay::freeInPlace ? static_cast<std::int64_t>(file.st_blocks) * 512
                                       : static_cast<std::int64_t>(file.st_size);
}

std::string collapseRefusal(int code)
{
    if (code == EOPNOTSUPP)
        return "the file system cannot remove a file's first blocks in place (ext4 and XFS can)";
    if (code == EPERM)
        return "the file may not be changed (append-only or immutable)";
    return "removing its first blocks failed: " + errnoReason(code);
}

// Who may be holding the file while it is trimmed.
enum class Holders {
    noneUnderLease, // a write lease of ours shows that nobody else has it open
    toBeLookedAt, // the processes' descriptors and maps decide
};

// The trim itself, on a file measured over its limit through `reader`.
// `writer` is a descriptor of ours open for writing on it, or -1 to open one.
TrimOutcome trimOpened(int reader, int writer, const struct stat& file, std::int64_t keepBytes, Holders holders,
    TrimWay way, TrimOutcome outcome)
{
    struct statfs system { };
    if (fstatfs(reader, &system) != 0)
        return refused(outcome, errnoReason(errno));
    if (isKernelFileSystem(system))
        return refused(outcome, "the file is on one of the kernel's own file systems");
    if (const std::optional<std::string> why = attributeRefusal(reader))
        return refused(outcome, *why);
    const std::int64_t block = system.f_bsize > 0 ? static_cast<std::int64_t>(system.f_bsize) : 4096;
    // Freed in place, the newest `keepBytes` of the length stay; the blocks
    // before them may be holes already.
    const std::int64_t length = static_cast<std::int64_t>(file.st_size);
    const std::int64_t removable = way == TrimWay::freeInPlace ? (length - keepBytes) / block * block
                                                               : (outcome.sizeBefore - keepBytes) / block * block;
    if (removable <= 0)
        return refused(outcome, "it is less than one block above the size to keep");
    // Planned before anything changes: the bytes below the measured size
    // never move for an appending writer, so the head to mark is known now.
    std::optional<HeadMark> mark;
    const std::optional<std::string> head = readWhile(reader, removable - 1, length,
        [&](const std::string& bytes) { return bytes.size() > 1 && (mark = planHeadMark(bytes[0], bytes.substr(1))); });
    if (!head)
        return refused(outcome, errnoReason(errno));
    if (!mark)
        return refused(outcome, "the part to keep has no line end that leaves room for the marker");
    if (holders == Holders::toBeLookedAt) {
        if (const std::optional<std::string> why = holderRefusal(file))
            return refused(outcome, *why);
    }
    // Opened for writing through our own descriptor, so it is the file
    // measured whatever its name leads to now.
    OwnedFd opened;
    if (writer < 0) {
        opened = OwnedFd(::open(("/proc/self/fd/" + std::to_string(reader)).c_str(), O_RDWR | openFlags));
        if (!opened.valid())
            return refused(outcome, errno == EPERM ? collapseRefusal(EPERM) : errnoReason(errno));
        writer = opened.get();
    }
    // The marker goes over the head of the part that stays before the
    // blocks go, so the file never begins with a piece of a line, not even
    // when the run is killed in between. Where the blocks cannot go, the
    // bytes it covered are put back.
    const std::string covered = head->substr(1, mark->length);
    if (Status marked = writeAllAt(writer, markerBytes(mark->length), removable); !marked)
        return refused(outcome, "its head could not be marked: " + errorText(marked.error()));
    const int mode
        = way == TrimWay::freeInPlace ? FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE : FALLOC_FL_COLLAPSE_RANGE;
    if (fallocate(writer, mode, 0, removable) != 0) {
        const int code = errno;
        if (Status restored = writeAllAt(writer, covered, removable); !restored)
            printErrorLine(
                "Varnel: the lines the marker covered could not be put back: " + errorText(restored.error()));
        return refused(outcome, way == TrimWay::freeInPlace ? punchRefusal(code) : collapseRefusal(code));
    }
    outcome.kind = TrimOutcome::Kind::trimmed;
    struct stat after { };
    outcome.sizeAfter = way == TrimWay::freeInPlace && fstat(writer, &after) == 0 ? countedSize(after, way)
                                                                                  : outcome.sizeBefore - removable;
    return outcome;
}

// Measures the open file afresh, once the lock is held: another run may
// have trimmed it meanwhile. Nullopt when it is over its limit.
std::optional<TrimOutcome> measureAfresh(
    int descriptor, std::int64_t sizeLimit, TrimWay way, struct stat& file, TrimOutcome& outcome)
{
    if (fstat(descriptor, &file) != 0 || !S_ISREG(file.st_mode))
        return refused(outcome, "it is not a regular file");
    outcome.sizeBefore = countedSize(file, way);
    if (outcome.sizeBefore <= sizeLimit) {
        outcome.kind = TrimOutcome::Kind::withinLimit;
        return outcome;
    }
    if ((file.st_mode & 0222) == 0)
        return refused(outcome, "the file is read-only");
    return std::nullopt;
}

} // namespace

TrimOutcome trimHeldFile(std::string_view name, std::int64_t sizeLimit, std::int64_t keepBytes, TrimWay way)
{
    TrimOutcome outcome;
    // Never through a link, as a deletion: the name itself, in the folder
    // reached through links of root or this user only.
    const Result<WalkedPath> walked = walkPath(hostPath(name), Links::followTrusted, LastName::keep);
    if (!walked)
        return refused(outcome, errorText(walked.error()));
    struct stat file { };
    if (fstatat(walked->folder.get(), walked->name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0)
        return refused(outcome, errnoReason(errno));
    if (S_ISLNK(file.st_mode))
        return refused(outcome, "it is a symbolic link");
    if (!S_ISREG(file.st_mode))
        return refused(outcome, "it is not a regular file");
    // Taken before the open: a run that holds it and a lease on the file
    // makes our open fail, and the lease-holder then waits for nobody.
    const ActLock act = lockForAct(file);
    const OwnedFd reader(openat(walked->folder.get(), walked->name.c_str(), O_RDONLY | O_NOFOLLOW | openFlags));
    if (!reader.valid())
        return refused(outcome, errnoReason(errno));
    const FileIdentity named = identityOf(file);
    if (const std::optional<TrimOutcome> settled = measureAfresh(reader.get(), sizeLimit, way, file, outcome))
        return *settled;
    if (act.refusal)
        return refused(outcome, *act.refusal);
    if (identityOf(file) != named)
        return refused(outcome, "another file took its name while it was looked at");
    return trimOpened(reader.get(), -1, file, keepBytes, Holders::toBeLookedAt, way, outcome);
}

TrimOutcome File::trimMeasured(std::int64_t sizeLimit, std::int64_t keepBytes, TrimWay way)
{
    TrimOutcome outcome;
    if (!m_handle)
        return refused(outcome, errnoReason(EBADF));
    const std::unique_ptr<Handle> handle(static_cast<Handle*>(m_handle.release()));
    const int descriptor = handle->descriptor.get();
    struct stat file = handle->found.status;
    const ActLock act = lockForAct(file);
    if (const std::optional<TrimOutcome> settled = measureAfresh(descriptor, sizeLimit, way, file, outcome))
        return *settled;
    if (act.refusal)
        return refused(outcome, *act.refusal);
    // Under the lease an opener waits for its break to be answered, so no
    // descriptor but ours is on the file until the lease is dropped; one
    // that came meanwhile is looked at as every holder is.
    const bool nobodyElse = handle->found.leaseHeld && !leaseBroken(descriptor);
    if (handle->found.leaseHeld && !nobodyElse)
        dropLease(descriptor);
    TrimOutcome trimmed = trimOpened(descriptor, descriptor, file, keepBytes,
        nobodyElse ? Holders::noneUnderLease : Holders::toBeLookedAt, way, outcome);
    if (handle->found.leaseHeld)
        dropLease(descriptor);
    return trimmed;
}

} // namespace varnel::platform
