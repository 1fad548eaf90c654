#pragma once

#include "platform/settings_file/bounded_waits.hpp"

#include <string>

// Temporary files that a killed writer left beside the settings file. A
// leftover is deleted only while the settings file exists; when it is
// missing, the newest complete leftover is put back under its name first.
namespace varnel::platform {

// Settles the leftovers of the settings file `target`. Only while its lock
// is held: no other writer is between making and placing one then.
void settleLeftovers(const std::string& target);

// A missing settings file whose complete new version a killed writer left
// beside it gets that version back, under the lock that `locks` takes; true
// when there is a file at `path` now.
[[nodiscard]] bool recoverIfMissing(const std::string& path, LockWait& locks);

} // namespace varnel::platform
