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
ReadResult readWholeFile(const std::string& path);

// The file a write to `path` must replace: symbolic links in the last
// component are followed, even to a target not yet created; nullopt for a
// link loop or an unreadable link.
std::optional<std::string> resolveLinks(const std::string& path);

// Whether the file may be written: it has a write permission bit (checked
// for root too) and the caller has write access to it.
bool mayWrite(const std::string& path, const FileContent& existing);

// An exclusive flock on the directory holding the settings file, held for
// the life of the object. The directory, not the file, because every write
// renames a new inode over the file, so a lock on the file would be left
// behind on the old inode while the next writer locks the new one. Where the
// directory cannot be opened or locked (no read access, a file system
// without flock) writes go on unlocked: still atomic, only simultaneous
// writers of two keys could lose one of them.
class DirectoryLock {
public:
    explicit DirectoryLock(const std::string& directory);
    ~DirectoryLock();
    DirectoryLock(const DirectoryLock&) = delete;
    DirectoryLock& operator=(const DirectoryLock&) = delete;

    // The open directory (to flush a rename) or -1.
    int fd() const { return m_fd; }

    // Whether the lock is really held.
    bool held() const { return m_held; }

private:
    int m_fd = -1;
    bool m_held = false;
};

// The directory part of `path` ("." for a bare name).
std::string directoryOf(const std::string& path);

// Replaces (or creates) `path` with `bytes` atomically: a temporary file in
// the same directory is written, flushed to the device and renamed over it.
// An existing file's permission bits (and, where allowed, owner) are kept; a
// new file gets 0666 less the umask. A crash leaves the old or the new file,
// and perhaps a temporary one, which the next locked write removes.
bool replaceAtomically(
    const std::string& path, std::string_view bytes, const FileContent* existing, const DirectoryLock& lock);

} // namespace varnel::platform::profile_file
