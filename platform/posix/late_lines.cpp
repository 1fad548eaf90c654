#include "platform/posix/late_lines.hpp"

#include "platform/console.hpp"
#include "platform/holders.hpp"
#include "platform/posix/exclusive_open.hpp"
#include "platform/posix/file_identity.hpp"
#include "platform/posix/proc_holders.hpp"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace varnel::platform {

namespace {

// How long a late writer is given to finish and let go: one that writes a
// line and closes does so in far less; one that keeps the file open for
// good is not waited for, and is named instead.
constexpr std::chrono::milliseconds lateWriterWait{250};

void pauseBriefly()
{
    timespec interval{0, 1000000L};
    while (nanosleep(&interval, &interval) != 0 && errno == EINTR) { }
}

// Whether every other process has let go of the file behind `descriptor`
// within `wait`. Asked with a write lease, which is granted only while
// nobody else has the file open (a writer still inside its open counts):
// no walk through /proc, whose cost grows with the number of processes.
bool othersLetGo(const OwnedFd& descriptor, FileIdentity identity, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const Result<bool> lease = takeWriteLease(descriptor.get());
        if (lease && *lease) {
            dropLease(descriptor.get());
            return true;
        }
        if (lease && testOtherDescriptors(identity, descriptor.get()).ok())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        pauseBriefly();
    }
}

// The bytes `descriptor` holds from `from` on, as they are now.
std::string tailFrom(const OwnedFd& descriptor, std::int64_t from)
{
    struct stat now { };
    if (fstat(descriptor.get(), &now) != 0 || now.st_size <= from)
        return {};
    std::string tail(static_cast<std::size_t>(now.st_size - from), '\0');
    std::size_t got = 0;
    while (got < tail.size()) {
        const ssize_t read = pread(descriptor.get(), tail.data() + got, tail.size() - got, from + std::int64_t(got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        got += static_cast<std::size_t>(read);
    }
    tail.resize(got);
    return tail;
}

// Appends `tail` to the file now under the name, made as the deleted one was
// when there is none.
Status appendToName(const MeasuredFile& file, const std::string& tail)
{
    const struct stat& old = file.status;
    const OwnedFd target(openat(file.folder.get(), file.name.c_str(),
        O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, old.st_mode & 07777));
    if (!target.valid())
        return lastError();
    struct stat made { };
    if (effectiveUser() == 0 && fstat(target.get(), &made) == 0 && made.st_uid == 0 && old.st_uid != 0)
        (void)fchown(target.get(), old.st_uid, old.st_gid);
    std::size_t done = 0;
    while (done < tail.size()) {
        const ssize_t wrote = write(target.get(), tail.data() + done, tail.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return SystemError::fromCode(wrote < 0 ? errno : ENOSPC);
        done += static_cast<std::size_t>(wrote);
    }
    return {};
}

// Who still has the deleted file open, in words.
std::string stillHolding(const OwnedFd& descriptor, FileIdentity identity)
{
    std::vector<ProcessSeen> seen;
    for (ProcHolder& holder :
        findProcHolders(HolderQuestion{identity, HolderLook::who, OwnProcess::othersCount, descriptor.get()}).holders)
        seen.push_back(std::move(holder.process));
    return seen.empty() ? "a program" : holderWords(seen);
}

} // namespace

void keepLateLines(const MeasuredFile& file, const OwnedFd& descriptor, std::int64_t measuredSize)
{
    const FileIdentity identity = identityOf(file.status);
    const bool letGo = othersLetGo(descriptor, identity, lateWriterWait);
    const std::string tail = tailFrom(descriptor, measuredSize);
    const Status appended = tail.empty() ? Status() : appendToName(file, tail);
    const std::string bytes = std::to_string(tail.size()) + " bytes";
    const std::string kept = tail.empty() ? "it wrote nothing to it by then"
        : appended                        ? "the " + bytes + " it wrote to it by then were added to " + file.path
                   : "the " + bytes + " it wrote to it by then could not be added to " + file.path + ": "
            + errorText(appended.error());
    if (letGo) {
        if (!tail.empty())
            printErrorLine("Varnel: a program opened " + file.path + " as it was deleted; " + kept);
        return;
    }
    printErrorLine("Varnel: " + stillHolding(descriptor, identity) + " opened " + file.path
        + " as it was deleted and still holds the deleted file; " + kept
        + "; what it may write from now on goes into the deleted file until it opens " + file.path + " again");
}

} // namespace varnel::platform
