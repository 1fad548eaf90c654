#pragma once

#include "platform/settings_file/bounded_waits.hpp"
#include "platform/settings_file/profile_cache.hpp"
#include "platform/settings_file/profile_files.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace varnel::platform {

// The version of the settings file that a write-back's value was read from,
// and the checksum of its bytes: nothing but that version may take the
// write-back. No version inside: there was no file.
struct WriteBasis {
    std::optional<ProfileFileVersion> version;
    std::optional<std::uint64_t> checksum;
};

// One key to be written into the settings file `target`, to which `path`
// leads; `basis` is set for a write-back.
struct KeyWrite {
    const std::string& path;
    const std::string& target;
    std::string_view section;
    std::string_view key;
    std::string_view value;
    const WriteBasis* basis = nullptr;
};

// Writes the key while the caller holds the file's lock. Each round reads
// the file as it stands on disk, computes its new bytes and puts them in its
// place; when another program saved the file between the read and the
// replace, the next round starts from that save (a write-back is dropped
// instead). Tells `cache` what it wrote; false when nothing was written and
// the file does not read the value either.
[[nodiscard]] bool writeKey(const KeyWrite& write, WriterWait& writers, ProfileCache& cache);

} // namespace varnel::platform
