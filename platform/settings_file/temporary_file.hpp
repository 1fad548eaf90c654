#pragma once

#include "platform/settings_file/profile_files.hpp"

#include <optional>
#include <string>
#include <string_view>

// The temporary file through which a new version of the settings file takes
// its place, and the form of its name, by which the next run knows a leftover
// of a killed write.
namespace varnel::platform {

// What every temporary file of the settings file `parts` names begins with.
[[nodiscard]] std::string temporaryPrefix(const PathParts& parts);

// The checksum, in hexadecimal, that a leftover's name records; nullopt for a
// name of another form (an older program's leftover holds none and is never
// put back).
[[nodiscard]] std::optional<std::string> recordedChecksum(std::string_view name, std::string_view prefix);

// Whether `name` is one of the temporary files that this program, or an
// older one, makes under `prefix`.
[[nodiscard]] bool isLeftoverName(std::string_view name, std::string_view prefix);

// `contentChecksum` as a name records it.
[[nodiscard]] std::string checksumText(std::uint32_t checksum);

// Writes `bytes` to a new temporary file beside `target`, under a name that
// nobody has taken, and puts it in the target's place while the target is
// still `existing` (nullptr: while there is none). `written` is the version
// the temporary file was flushed with.
[[nodiscard]] ReplaceOutcome replaceWith(
    const std::string& target, std::string_view bytes, const ProfileFileContent* existing, ProfileFileVersion& written);

} // namespace varnel::platform
