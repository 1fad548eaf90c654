#pragma once

#include "platform/settings_file/profile_files.hpp"

#include <memory>
#include <string>

namespace varnel::platform {

// Anyone may keep the settings file open for writing or hold its lock, so
// each wait is bounded and, once it has run out, not waited again by the
// same object: a run says so once on standard error and goes on.

// Reads the whole settings file once no other program has it open for
// writing: an editor saving in place has an empty or half-written file on
// disk. After the wait, the file is read as it stands.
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
