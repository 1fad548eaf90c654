#pragma once

#include <string>

// What the POSIX settings-file steps share beyond the neutral interface
// (platform/settings_file/profile_files.hpp).
namespace varnel::platform::profile_file {

// Whether some process has the file at `path` open for writing, as far as a
// read lease can tell (no, where none can be taken: not the owner, a file
// system without leases).
[[nodiscard]] bool openForWriting(const std::string& path);

} // namespace varnel::platform::profile_file
