// The Windows half of the holder: the holder program beside the tests,
// started with the access and share mode asked for.
#include "tests/support/holding_process.hpp"

#include "tests/support/win32/process.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <utility>

namespace varnel::test {

namespace {

std::filesystem::path holderProgram()
{
    const char* dir = std::getenv("VARNEL_BINARY_DIR");
    return std::filesystem::path(dir ? dir : ".") / "holder.exe";
}

} // namespace

struct HoldingProcess::Child {
    HANDLE process = nullptr;
    HANDLE release = nullptr; // closing it lets the holder end

    ~Child()
    {
        if (release)
            CloseHandle(release);
        if (process) {
            WaitForSingleObject(process, INFINITE);
            CloseHandle(process);
        }
    }

    // Starts the holder; true once it has the file open.
    bool hold(const std::filesystem::path& file, const std::string& access, const std::string& share)
    {
        win32::ChildPipe input(true);
        win32::ChildPipe output(false);
        if (!input.valid() || !output.valid())
            return false;
        const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
        process
            = win32::startProcess(win32::quotedCommandLine({holderProgram().string(), file.string(), access, share}),
                {}, nullptr, input.childs, output.childs, error)
                  .process;
        input.closeChildEnd();
        output.closeChildEnd();
        if (!process)
            return false;
        release = std::exchange(input.ours, nullptr);
        char state = 'n';
        DWORD read = 0;
        return ReadFile(output.ours, &state, 1, &read, nullptr) && read == 1 && state == 'y';
    }
};

HoldingProcess::HoldingProcess(const std::filesystem::path& file, int openFlags, std::optional<unsigned> user)
    : m_child(std::make_unique<Child>())
{
    if (user)
        return; // other users are a POSIX test's matter
    const int access = openFlags & (O_RDONLY | O_WRONLY | O_RDWR);
    if (access == O_RDONLY)
        m_holding = m_child->hold(file, "r", "rw");
    else
        m_holding = m_child->hold(file, access == O_RDWR ? "rw" : "w", "r");
}

HoldingProcess::HoldingProcess(const std::filesystem::path& file, const std::string& access, const std::string& share)
    : m_child(std::make_unique<Child>())
{
    m_holding = m_child->hold(file, access, share);
}

HoldingProcess::~HoldingProcess() = default;

} // namespace varnel::test
