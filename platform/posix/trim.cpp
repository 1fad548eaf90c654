#include "platform/trim.hpp"

#include "platform/console.hpp"
#include "platform/path.hpp"
#include "platform/posix/file_handle.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/kernel_file_system.hpp"
#include "platform/posix/owned_fd.hpp"
#include "platform/posix/path_walk.hpp"
#include "platform/posix/proc_holders.hpp"

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace varnel::platform {

namespace {

// What the head of a trimmed log says in place of the piece of a line that
// the removed blocks cut; cut or padded to the piece's length.
constexpr std::string_view markerText = "[varnel: older lines trimmed] ";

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
    for (const ProcHolder& holder : found.holders) {
        const std::string who = holderWords({holder.process});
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

// The offset of the first line end at or after `from`, within the first
// `size` bytes; nullopt when there is none.
std::optional<std::int64_t> lineEndFrom(int descriptor, std::int64_t from, std::int64_t size)
{
    char buffer[65536];
    for (std::int64_t at = from; at < size;) {
        const ssize_t got = pread(descriptor, buffer, sizeof buffer, at);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return std::nullopt;
        const std::string_view chunk(buffer, static_cast<std::size_t>(got));
        const std::size_t end = chunk.find('\n');
        if (end != std::string_view::npos && at + static_cast<std::int64_t>(end) < size)
            return at + static_cast<std::int64_t>(end);
        at += got;
    }
    return std::nullopt;
}

std::string markerLine(std::size_t length)
{
    std::string marker(markerText.substr(0, length));
    marker.resize(length, '-');
    return marker;
}

// Writes the marker over the piece of a line that now opens the file: the
// bytes from 0 up to its line end (a CR before the LF kept).
Status writeMarker(int descriptor, std::int64_t pieceLength)
{
    if (pieceLength <= 0)
        return {};
    char last = 0;
    if (pread(descriptor, &last, 1, pieceLength - 1) == 1 && last == '\r')
        --pieceLength;
    const std::string marker = markerLine(static_cast<std::size_t>(pieceLength));
    std::size_t done = 0;
    while (done < marker.size()) {
        const ssize_t wrote = pwrite(descriptor, marker.data() + done, marker.size() - done, static_cast<off_t>(done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return SystemError::fromCode(wrote < 0 ? errno : EIO);
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

std::string collapseRefusal(int code)
{
    if (code == EOPNOTSUPP)
        return "the file system cannot remove a file's first blocks in place (ext4 and XFS can)";
    if (code == EPERM)
        return "the file may not be changed (append-only or immutable)";
    return "removing its first blocks failed: " + errnoReason(code);
}

// The trim itself, on a file measured over its limit through `reader`.
TrimOutcome trimOpened(const OwnedFd& reader, const struct stat& file, std::int64_t keepBytes, TrimOutcome outcome)
{
    struct statfs system { };
    if (fstatfs(reader.get(), &system) != 0)
        return refused(outcome, errnoReason(errno));
    if (isKernelFileSystem(system))
        return refused(outcome, "the file is on one of the kernel's own file systems");
    if (const std::optional<std::string> why = attributeRefusal(reader.get()))
        return refused(outcome, *why);
    const std::int64_t block = system.f_bsize > 0 ? static_cast<std::int64_t>(system.f_bsize) : 4096;
    const std::int64_t removable = (outcome.sizeBefore - keepBytes) / block * block;
    if (removable <= 0)
        return refused(outcome, "it is less than one block above the size to keep");
    // Found before the blocks go: the bytes below the measured size never
    // move for an appending writer, so the piece of a line is known now.
    const std::optional<std::int64_t> lineEnd = lineEndFrom(reader.get(), removable - 1, outcome.sizeBefore);
    if (!lineEnd)
        return refused(outcome, "the part to keep has no line end");
    if (const std::optional<std::string> why = holderRefusal(file))
        return refused(outcome, *why);
    // Opened for writing through our own descriptor, so it is the file
    // measured whatever its name leads to now.
    const OwnedFd writer(::open(("/proc/self/fd/" + std::to_string(reader.get())).c_str(), O_RDWR | openFlags));
    if (!writer.valid())
        return refused(outcome, errno == EPERM ? collapseRefusal(EPERM) : errnoReason(errno));
    if (fallocate(writer.get(), FALLOC_FL_COLLAPSE_RANGE, 0, removable) != 0)
        return refused(outcome, collapseRefusal(errno));
    outcome.kind = TrimOutcome::Kind::trimmed;
    outcome.sizeAfter = outcome.sizeBefore - removable;
    if (const Status marked = writeMarker(writer.get(), *lineEnd - removable); !marked)
        printErrorLine("Varnel: the head of a trimmed log could not be marked: " + errorText(marked.error()));
    return outcome;
}

} // namespace

TrimOutcome trimHeldFile(std::string_view name, std::int64_t sizeLimit, std::int64_t keepBytes)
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
    const OwnedFd reader(openat(walked->folder.get(), walked->name.c_str(), O_RDONLY | O_NOFOLLOW | openFlags));
    if (!reader.valid())
        return refused(outcome, errnoReason(errno));
    if (fstat(reader.get(), &file) != 0 || !S_ISREG(file.st_mode))
        return refused(outcome, "it is not a regular file");
    outcome.sizeBefore = static_cast<std::int64_t>(file.st_size);
    if (outcome.sizeBefore <= sizeLimit) {
        outcome.kind = TrimOutcome::Kind::withinLimit;
        return outcome;
    }
    if ((file.st_mode & 0222) == 0)
        return refused(outcome, "the file is read-only");
    return trimOpened(reader, file, keepBytes, outcome);
}

} // namespace varnel::platform
