#pragma once

#include <filesystem>
#include <optional>
#include <sys/types.h>

namespace varnel::test {

// A real second process that keeps a file open (with the given open flags,
// e.g. O_RDONLY or O_WRONLY) until the object goes away, as the given user
// when one is named (needs root). The constructor returns once the file is
// open in the child.
class HoldingProcess {
public:
    HoldingProcess(const std::filesystem::path& file, int openFlags, std::optional<uid_t> user = std::nullopt);
    ~HoldingProcess();
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

    // Whether the child managed to open the file.
    bool holding() const { return m_holding; }

private:
    pid_t m_pid = -1;
    int m_release = -1; // closing it lets the child end
    bool m_holding = false;
};

} // namespace varnel::test
