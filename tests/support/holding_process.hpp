#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace varnel::test {

// A real second process that keeps a file open until the object goes away.
// The constructors return once the file is open in the child, or the open
// has failed. Each system supplies its half: a forked child on POSIX, the
// holder program beside the tests on Windows.
class HoldingProcess {
public:
    // Holds `file` opened with POSIX open flags (O_RDONLY, O_WRONLY |
    // O_APPEND...), as the given user when one is named (POSIX only, needs
    // root; on Windows a holder for another user holds nothing). On Windows
    // a reader lets others read and write (as a log viewer does), a writer
    // lets others read (as a service writing its log does).
    HoldingProcess(const std::filesystem::path& file, int openFlags, std::optional<unsigned> user = std::nullopt);

    // Holds `file` with the access "r", "w" or "rw" and the share mode
    // `share`: any of "r", "w", "d" (others may read, write, delete) or "-"
    // for none. Share modes are Windows' own; POSIX has none and holds the
    // file with that access alone, except that a writer that does not share
    // reading holds a write lease on it (for which the test must own the
    // file): every other open then fails, or waits, until it is released.
    HoldingProcess(const std::filesystem::path& file, const std::string& access, const std::string& share);

    ~HoldingProcess();
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    // Whether the child managed to open the file.
    [[nodiscard]] bool holding() const { return m_holding; }

private:
    struct Child;
    std::unique_ptr<Child> m_child;
    bool m_holding = false;
};

} // namespace varnel::test
