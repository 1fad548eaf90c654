// The holder behind the tests' open flags, so tests written with POSIX open
// flags run on Windows too: a reader lets others read and write (as a log
// viewer does), a writer lets others read (as a service writing its log does).
#include "tests/support/holding_process.hpp"

#include "tests/support/win32/holding_process.hpp"

#include <fcntl.h>

namespace varnel::test {

struct HoldingProcess::Child {
    std::unique_ptr<win32::HoldingProcess> holder;
};

HoldingProcess::HoldingProcess(const std::filesystem::path& file, int openFlags, std::optional<unsigned> user)
    : m_child(std::make_unique<Child>())
{
    if (user)
        return; // other users are a POSIX test's matter
    const int access = openFlags & (O_RDONLY | O_WRONLY | O_RDWR);
    if (access == O_RDONLY)
        m_child->holder = std::make_unique<win32::HoldingProcess>(file, "r", "rw");
    else
        m_child->holder = std::make_unique<win32::HoldingProcess>(file, access == O_RDWR ? "rw" : "w", "r");
    m_holding = m_child->holder->holding();
}

HoldingProcess::~HoldingProcess() = default;

} // namespace varnel::test
