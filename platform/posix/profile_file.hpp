#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

// File-system steps of the settings file, each wrapping the OS once.
namespace varnel::platform::profile_file {

// What tells one version of a file from another without reading it.
struct FileVersion {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    long long modifiedSeconds = 0;
    long modifiedNanoseconds = 0;

    bool operator==(const FileVersion&) const = default;
};

// A regular file's bytes with the version and metadata they were read with.
struct FileContent {
    std::string bytes;
    FileVersion version;
    mode_t mode = 0; // permission bits and type
    uid_t owner = 0;
    gid_t group = 0;
};

// Larger files are no settings file and are not loaded into memory: read as
// missing keys, never written.
inline constexpr off_t maxSettingsFileSize = off_t{256} << 20;

enum class ReadOutcome { read, missing, failed };

struct ReadResult {
    ReadOutcome outcome = ReadOutcome::failed;
    FileContent content; // when read
};

// The version of the regular file at `path` (symbolic links followed);
// nullopt when it is missing or not a regular file.
std::optional<FileVersion> versionOf(const std::string& path);

// The whole regular file at `path`. `missing` only when no file is there;
// anything else that cannot be read (a directory, no read permission, an I/O
// error, more than maxSettingsFileSize bytes) is `failed`.
[[nodiscard]] ReadResult readWholeFile(const std::string& path);

// The file a write to `path` must replace: symbolic links in the last
// component are followed, even to a target not yet created; nullopt for a
// link loop or an unreadable link.
[[nodiscard]] std::optional<std::string> resolveLinks(const std::string& path);

// Whether the file may be written: it has a write permission bit (checked
// for root too) and the caller has write access to it.
[[nodiscard]] bool mayWrite(const std::string& path, const FileContent& existing);

// The directory part of `path` ("." for a bare name).
[[nodiscard]] std::string directoryOf(const std::string& path);

} // namespace varnel::platform::profile_file
