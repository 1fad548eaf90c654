#pragma once

#include "platform/result.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace varnel::platform {

// Which file a name led to when it was opened; a name that later leads to
// another identity names another file. Made by the platform layer from the
// volume and the file's number on it; everyone else only compares them.
class FileIdentity {
public:
    FileIdentity() = default;
    FileIdentity(std::uint64_t volume, std::uint64_t fileNumber) : m_volume(volume), m_fileNumber(fileNumber) { }

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;

private:
    std::uint64_t m_volume = 0;
    std::uint64_t m_fileNumber = 0;
};

// Whether an open file also keeps an exclusive advisory lock until it closes;
// the run log does, so a second instance sees it held even in the moment
// between its own open and the exclusivity test.
enum class FileLock { none, holdWhileOpen };

// Whether closing commits the data to the storage device first.
enum class CloseMode { plain, commitToDevice };

// A file opened by name for reading and writing, shared with nobody. Closes
// in its destructor (dropping its lock), writing any buffered lines first.
class File {
public:
    // Opens an existing file; names map through hostPath. Fails for a missing
    // name, a directory or any other non-regular file, a file without any
    // write permission bit (for root too), and with heldByOtherProcess for a
    // file that another process has open in any mode.
    [[nodiscard]] static Result<File> openUnshared(std::string_view name, FileLock lock);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // The size in bytes as found at the open, 64-bit.
    [[nodiscard]] std::int64_t size() const { return m_size; }
    [[nodiscard]] FileIdentity identity() const { return m_identity; }

    // Adds `text` and CR LF at the end of the file, held in a buffer until
    // close. On the first append after the open, a last byte of 0x1A (an
    // end-of-file mark of other tools) is written over.
    void appendLine(std::string_view text);

    // Drops the whole content while the file stays held, so no other process
    // can slip in between emptying and writing.
    [[nodiscard]] Status discardContent();

    // Writes the buffered lines, commits them to the device when asked, and
    // closes. Reports the first failure; the file is closed either way.
    [[nodiscard]] Status close(CloseMode mode);

private:
    // The system's open file.
    struct Handle;

    File(std::unique_ptr<Handle> handle, std::int64_t size, FileIdentity identity);

    std::unique_ptr<Handle> m_handle; // with the buffered lines; null once closed
    std::int64_t m_size = 0;
    FileIdentity m_identity;
};

// Makes an empty file at `name` (created with normal permissions, the name's
// case kept), or empties the file already there. Never touches a file that
// another process holds (heldByOtherProcess), and fails for an existing file
// without any write permission bit, for root too. The file is not left open.
[[nodiscard]] Status createOrReplace(std::string_view name);

// Deletes the file at `name` only while that name still leads to `measured`,
// so a file swapped in after the measurement is never destroyed unmeasured
// (swappedMeanwhile). Reports whether the file is gone.
[[nodiscard]] Status deleteMeasuredFile(std::string_view name, FileIdentity measured);

} // namespace varnel::platform
