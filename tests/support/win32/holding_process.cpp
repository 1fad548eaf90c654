#include "tests/support/win32/holding_process.hpp"

#include "tests/support/win32/process.hpp"

#include <cstdlib>
#include <utility>

namespace varnel::test::win32 {

namespace {

std::filesystem::path holderProgram()
{
    const char* dir = std::getenv("VARNEL_BINARY_DIR");
    return std::filesystem::path(dir ? dir : ".") / "holder.exe";
}

} // namespace

HoldingProcess::HoldingProcess(const std::filesystem::path& file, const std::string& access, const std::string& share)
{
    ChildPipe input(true);
    ChildPipe output(false);
    if (!input.valid() || !output.valid())
        return;
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    m_process = startProcess(quotedCommandLine({holderProgram().string(), file.string(), access, share}), {}, nullptr,
        input.childs, output.childs, error)
                    .process;
    input.closeChildEnd();
    output.closeChildEnd();
    if (!m_process)
        return;
    m_release = std::exchange(input.ours, nullptr);
    char state = 'n';
    DWORD read = 0;
    m_holding = ReadFile(output.ours, &state, 1, &read, nullptr) && read == 1 && state == 'y';
}

HoldingProcess::~HoldingProcess()
{
    if (m_release)
        CloseHandle(m_release);
    if (m_process) {
        WaitForSingleObject(m_process, INFINITE);
        CloseHandle(m_process);
    }
}

} // namespace varnel::test::win32
