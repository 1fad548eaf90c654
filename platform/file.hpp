#pragma once

#include "platform/result.hpp"
#include "platform/trim.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::platform {

class OpenFile;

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

// Which symbolic links a name and the folders on its way may lead through.
// A file the program writes, measures or deletes follows only links that
// belong to root or to the program's own user, the rule of
// fs.protected_symlinks: whoever may write a folder on the way could
// otherwise make a root run write, empty, create or delete any file.
enum class Links { followAny, followTrusted };

// Whether closing commits the data to the storage device first.
enum class CloseMode { plain, commitToDevice };

// A file opened by name for reading and writing, shared with nobody. Closes
// in its destructor, writing any buffered lines first.
class File {
public:
    // Opens an existing file; names map through hostPath. Fails for a missing
    // name, a directory or any other non-regular file (refused before it is
    // opened), a file without any write permission bit (for root too), a
    // link that `links` does not follow (untrustedLink), and with
    // heldByOtherProcess for a file that another process has open in any mode.
    [[nodiscard]] static Result<File> openUnshared(std::string_view name, Links links);

    // Opens an existing file to measure it, as openUnshared does with
    // Links::followTrusted for the name and every folder on its way, and keeps it as it was found for deleteMeasured():
    // where the system can, nobody else opens it unseen until the close.
    [[nodiscard]] static Result<File> openToMeasure(std::string_view name);

    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File();

    // The size in bytes as found at the open, 64-bit.
    [[nodiscard]] std::int64_t size() const { return m_size; }
    [[nodiscard]] FileIdentity identity() const { return m_identity; }

    // Adds `text` and CR LF at the end of the file, held in a buffer until
    // writeLines() or close. On the first append after the open, a last byte of 0x1A (an
    // end-of-file mark of other tools) is written over. Each line reaches the
    // file whole or not at all: after a short write (a full disk, a file size
    // limit) the file is cut back to where the line began, so a later line
    // never runs on from a torn one.
    void appendLine(std::string_view text);

    // From now on each line goes to the end of the file as it then is and is
    // never cut back: for a run log written without the instance lock.
    void appendAtEndOnly();

    // Writes the buffered lines to the file now (not to the device), so that
    // a kill from here on cannot take them.
    void writeLines();

    // Writes the buffered lines, commits them to the device when asked, and
    // closes. Reports the first failure since the open, also of lines written
    // earlier; the file is closed either way.
    [[nodiscard]] Status close(CloseMode mode);

    // For a file opened with openToMeasure: deletes exactly this file, only
    // while nobody else holds it and nobody wrote to it since the open, as
    // deleteMeasuredFile does, and closes it.
    [[nodiscard]] Status deleteMeasured();

    // For a file opened with openToMeasure and found over `sizeLimit`:
    // trims it as trimHeldFile does, keeping its newest lines, and closes
    // it. Where the open took a write lease, the trim is done under it, so
    // an opener arriving meanwhile waits until the file is whole again.
    [[nodiscard]] TrimOutcome trimMeasured(
        std::int64_t sizeLimit, std::int64_t keepBytes, TrimWay way = TrimWay::removeBlocks);

private:
    // The system's open file, an OpenFile.
    struct Handle;

    File(std::unique_ptr<OpenFile> handle, std::int64_t size, FileIdentity identity);
    // The open file as its system made it.
    [[nodiscard]] Handle& handle() const;

    std::unique_ptr<OpenFile> m_handle; // with the buffered lines; null once closed
    std::int64_t m_size = 0;
    FileIdentity m_identity;
};

// Makes an empty file at `name` (created with normal permissions, the name's
// case kept; only trusted links followed; a new file is created exclusively
// and never through a link). A file already there is deleted and created
// anew, so a hard link to it keeps its content; only when it cannot be
// deleted is it emptied in place. Never touches a file that another process
// holds (heldByOtherProcess), nor a non-regular one, and fails for an
// existing file without any write permission bit, for root too. The file is
// not left open.
[[nodiscard]] Status createOrReplace(std::string_view name);

// Deletes the file at `name` only if it is still the file measured (same
// identity and size) and nobody holds it open, so a writer that opened it
// since the measurement never loses a line and a file swapped in under the
// name is never destroyed unmeasured (swappedMeanwhile, heldByOtherProcess).
// A name that is a symbolic link is not deleted (namedThroughLink): removing
// the link would free nothing. Reports whether the file is gone.
[[nodiscard]] Status deleteMeasuredFile(std::string_view name, FileIdentity measured, std::int64_t measuredSize);

// The link that keeps `name` from being followed (a symbolic link, or on
// Windows a junction, that belongs neither to root or an administrator nor
// to the program's own user), in words for a person: "/srv/pub/sub, a
// symbolic link of user nobody (UID 65534)"; empty when none does.
[[nodiscard]] std::string describeUntrustedLink(std::string_view name);

// What became of a file that an earlier run set aside for deletion from
// `name` and did not delete (it was killed in between), or of something
// else found under a set-aside name.
struct SetAsideLeftover {
    enum class Outcome {
        none, // one that another process holds (a run deleting it right now)
        putBack, // the name was free: the file is under its name again
        deleted, // a newer file has taken the name; nobody held the leftover
        leftAlone, // not the program's own set-aside file; `reason` says what it is
    };
    Outcome outcome = Outcome::none;
    std::string leftoverName;
    std::int64_t size = 0;
    std::string reason; // for leftAlone: "a symbolic link", "a FIFO"...
};

// Whether a leftover whose name a newer file has taken may be deleted (not
// in a run that deletes nothing).
enum class LeftoverAction { putBackOrDelete, putBackOnly };

// Settles what earlier runs left set aside from `name`, so that no such
// file stays for good: one entry for each set-aside name where something
// is. Only the program's own set-aside file is touched: a regular file with
// one link, owned by the owner of the file under `name` (of its folder
// while the name is free) or by the program's own user, and held by nobody.
// Anything else there is left alone (and a deletion sets the file aside
// under another of the names).
[[nodiscard]] std::vector<SetAsideLeftover> settleSetAsideLeftovers(std::string_view name, LeftoverAction action);

} // namespace varnel::platform
