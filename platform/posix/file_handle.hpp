#pragma once

#include "platform/file.hpp"
#include "platform/open_file.hpp"
#include "platform/posix/owned_fd.hpp"

#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

// What the parts of the POSIX file access share: how a file is opened, the
// open file itself, and the name a deletion sets a file aside under.
namespace varnel::platform {

// O_NONBLOCK: a lease held by another process fails the open at once instead
// of making it wait; it does not change regular file I/O.
inline constexpr int openFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// What the system call that just failed said.
[[nodiscard]] inline SystemError lastError() { return SystemError::fromCode(errno); }

// The program's own user, asked each time: a process that changes its user
// (a test's child) must not go on with its old one.
[[nodiscard]] inline uid_t effectiveUser() { return geteuid(); }

// The names beside `name` for the moment between the last check and the
// unlink, the first one free taken. Few and the same for every run, so that
// the next run that visits the file finds what a run killed in that moment
// left; the others are there only for when something that is not the
// program's own has the first.
inline constexpr int asideNames = 4;
[[nodiscard]] inline std::string asideName(const std::string& name, int choice = 0)
{
    return name + ".varnel-deleting" + (choice == 0 ? std::string() : "-" + std::to_string(choice + 1));
}

// For a file opened to be measured: where it was found (the folder as
// walked, the name in it, the path for messages), whether the name is a link
// to it, whether the write lease is still held, and what it was.
struct MeasuredFile {
    OwnedFd folder;
    std::string name;
    std::string path;
    bool throughLink = false;
    bool leaseHeld = false;
    struct stat status { };
};

// The descriptor with the lines not yet written. Going away, it writes them
// and closes.
struct File::Handle : OpenFile {
    Handle(OwnedFd opened, std::int64_t size) : OpenFile(size), descriptor(std::move(opened)) { }
    // No one to report to here: close() is how a caller learns of a failure.
    ~Handle() override { flush(); }

    OwnedFd descriptor;
    MeasuredFile found; // for a file opened to be measured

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

    // With O_APPEND, Linux's pwrite writes at the end whatever the offset.
    bool writeAtEndFromNowOn() override
    {
        const int flags = fcntl(descriptor.get(), F_GETFL);
        return flags >= 0 && fcntl(descriptor.get(), F_SETFL, flags | O_APPEND) == 0;
    }

    std::optional<char> byteAt(std::int64_t offset) override
    {
        char byte = 0;
        if (pread(descriptor.get(), &byte, 1, offset) != 1)
            return std::nullopt;
        return byte;
    }
};

} // namespace varnel::platform
