#pragma once

#include "platform/settings_file/profile_files.hpp"

#include <memory>
#include <string>

namespace varnel::platform {

// Anyone may keep the settings file open for writing or hold its lock, so
// each wait is bounded and, once it has run out, not waited again by the
// same object: a run says so once on standard error.

// Reads the whole settings file once no other program holds it (open for
// writing, under a lease, not shared for reading): an editor saving in place
// has an empty or half-written file on disk. A file still held when the wait
// has run out is not read: its outcome stays `held`, so its settings are
// unknown rather than taken from a half-written save, and nothing is written
// over it.
class WriterWait {
public:
    [[nodiscard]] ProfileFileRead read(const std::string& path);

private:
    bool m_ranOut = false;
};

// Takes the lock that keeps writers of one settings file apart; after the
// wait, the write goes on without it.
class LockWait {
public:
    [[nodiscard]] std::unique_ptr<ProfileLock> lock(const std::string& target);

private:
    bool m_ranOut = false;
};

} // namespace varnel::platform
