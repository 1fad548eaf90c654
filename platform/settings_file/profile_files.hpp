#pragma once

#include "platform/path.hpp"
#include "profile/encoding.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What each system supplies to the settings-file reader and writer, which
// are written once above it (platform/settings_file/profile.cpp): looking at, reading and
// locking the file, and the steps of its atomic replacement.
namespace varnel::platform {

// What tells one version of a file from another without reading it. The
// modification time is in the system's own units: seconds and nanoseconds
// on POSIX, 100-nanosecond ticks (and no fraction) on Windows.
struct ProfileFileVersion {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    std::int64_t size = 0;
    std::int64_t modifiedTime = 0;
    std::int64_t modifiedFraction = 0;

    bool operator==(const ProfileFileVersion&) const = default;
};

// A regular file's bytes with the version and metadata they were read with.
// `attributes` is the file's mode on POSIX and its attributes on Windows;
// owner and group are POSIX's own.
struct ProfileFileContent {
    std::string bytes;
    ProfileFileVersion version;
    std::uint32_t attributes = 0;
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
};

// Larger files are no settings file and are not loaded into memory: read as
// missing keys, never written.
inline constexpr std::int64_t maxSettingsFileSize = std::int64_t{256} << 20;

enum class ProfileReadOutcome {
    read,
    missing,
    // Another program holds the file so that it cannot be read as a whole
    // now: it has it open for writing (what is on disk may be an editor's
    // half-written save), holds a lease on it, or does not share it for
    // reading. Worth waiting for.
    held,
    // The file is there but cannot be read (no read access): its settings
    // are unknown, which is not the same as defaults.
    unreadable,
    // No settings file: a directory, a device, a file too large.
    failed,
};

struct ProfileFileRead {
    ProfileReadOutcome outcome = ProfileReadOutcome::failed;
    ProfileFileContent content; // when read
    // What kept a file that is there from being read (held, unreadable), in
    // words that go on after "cannot read FILE: ".
    std::string why;
};

enum class TemporaryOutcome { written, nameTaken, failed };

struct TemporaryWrite {
    TemporaryOutcome outcome = TemporaryOutcome::failed;
    ProfileFileVersion version; // of the flushed file, when written
};

enum class ReplaceOutcome {
    replaced,
    // The file on disk is no longer the version the new bytes were computed
    // from (another program saved it meanwhile); nothing was changed.
    moved,
    failed,
};

// A lock that keeps writers of one settings file apart, held for the life of
// the object.
class ProfileLock {
public:
    virtual ~ProfileLock() = default;
    // Whether it is really held; writes go on without it otherwise.
    [[nodiscard]] virtual bool held() const = 0;
    // Whether another process still held it when the wait ran out.
    [[nodiscard]] virtual bool waitRanOut() const = 0;
    // Whose lock it is and what kept it, for the line that says so ("the
    // settings are written without waiting for the lock of ...").
    [[nodiscard]] virtual std::string whatHeldIt() const = 0;
};

// Whether a read refuses a file that another program has open for writing
// (`held`). Where the system cannot tell, it reads.
enum class Writers { refused, ignored };

// A checksum (FNV-1a) of a file's whole content: enough to tell a torn file
// from a whole one. Recorded in the names of temporary files, so the next
// run, or the next version of the program, can check a leftover: never
// changed.
[[nodiscard]] std::uint32_t contentChecksum(std::string_view bytes);

// A checksum of a file's whole content that is never stored: it tells one
// version from another of the same size and time, as a save in place within
// the clock's granularity makes. Eight bytes a step, as every read of the
// settings file pays for it.
[[nodiscard]] std::uint64_t versionChecksum(std::string_view bytes);

// The name of a temporary file that is to replace `settingsName`: the
// system's lead, the name, ".new-", `letters` (random ones, eight) and the
// checksum of `bytes`, its whole content, which tells a complete leftover
// of a killed write from a torn one.
[[nodiscard]] std::string temporaryFileName(
    const std::string& settingsName, const std::string& letters, std::string_view bytes);

} // namespace varnel::platform

// The calls of one system, each system's folder defines them. Paths are the
// system's own (after hostPath).
namespace varnel::platform::profile_file {

// The characters that end a directory part of a path.
[[nodiscard]] std::string_view pathSeparators();
// What starts a temporary file's name: a dot hides it on POSIX.
[[nodiscard]] std::string_view temporaryLead();

// The version of the regular file at `path`; nullopt when there is none.
[[nodiscard]] std::optional<ProfileFileVersion> versionOf(const std::string& path);
// The whole regular file. `missing` only when no file is there; anything
// else that cannot be read (a directory, no access, more than
// maxSettingsFileSize bytes) is `failed`.
[[nodiscard]] ProfileFileRead readWholeFile(const std::string& path, Writers writers);
// The file a write to `path` replaces (POSIX follows symbolic links, even to
// a target not yet created); nullopt when there is none to find.
[[nodiscard]] std::optional<std::string> writeTarget(const std::string& path);
// Whether the existing file may be written: never one that is read-only (no
// write permission bit, for root too; the read-only attribute).
[[nodiscard]] bool mayWrite(const std::string& path, const ProfileFileContent& existing);

// The lock of the settings file `path`, waited for at most `longest`.
[[nodiscard]] std::unique_ptr<ProfileLock> lockSettings(const std::string& path, std::chrono::milliseconds longest);

// The names (without directory) in `directory` ("" for the current one) that
// start with `prefix`.
[[nodiscard]] std::vector<std::string> namesStartingWith(const std::string& directory, std::string_view prefix);
void removeFile(const std::string& path);
// Renames `from` to `to` only while no file has the name `to`.
[[nodiscard]] bool renameToFreeName(const std::string& from, const std::string& to);

// Creates `temporary` exclusively and fills it with `bytes`, flushed to the
// device; given the metadata of `existing`, which it is to replace, so its
// content is never more open than the old file's was. `nameTaken` when that
// name exists already.
[[nodiscard]] TemporaryWrite writeTemporary(
    const std::string& temporary, std::string_view bytes, const ProfileFileContent* existing);
// Puts the flushed `temporary` in the place of `path` by one rename, only
// while `path` is still `existing` (stillTheVersion; for a new file: while
// there is none), and flushes the rename. On any outcome but `replaced`,
// `temporary` is gone and the file at `path` is as it was.
[[nodiscard]] ReplaceOutcome replace(
    const std::string& temporary, const std::string& path, const ProfileFileContent* existing);

// How the program's texts go into a Unicode file's text (held as UTF-8) and
// back; nullptr where they are UTF-8 already.
[[nodiscard]] const profile::TextConversion* textConversion();

// Written once above the systems: the file at `path` is still `expected`,
// the same version and bytes.
[[nodiscard]] bool stillTheVersion(const std::string& path, const ProfileFileContent& expected);

} // namespace varnel::platform::profile_file
