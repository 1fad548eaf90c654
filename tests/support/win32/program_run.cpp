/*
 * Runs programs for the tests on Windows, either to their end with their output collected or in
 * the background. A Child starts its program in the constructor, and finish then drains both
 * output pipes before it waits for the exit code; runTogether does this for several children at
 * once, started suspended and released together. BackgroundProcess captures no output and owns its
 * process handle until waitForExit sees the end or the destructor kills the process.
 */
#include "tests/support/program_run.hpp"

#include "tests/support/win32/process.hpp"

#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace varnel::test {

std::filesystem::path varnelProgram()
{
    const char* dir = std::getenv("VARNEL_BINARY_DIR");
    return std::filesystem::path(dir ? dir : ".") / "varnel.exe";
}

namespace {

// Returns once every write end of the pipe is closed, when ReadFile fails.
void readAll(HANDLE pipe, std::string& into)
{
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read > 0)
        into.append(buffer, read);
}

// A program started with pipes on its standard output and error and an
// empty standard input.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
        const std::vector<std::string>& extraEnv, bool suspended)
        : m_input(true), m_output(false), m_error(false)
    {
        // Without its pipes nothing is started, and the empty m_started makes finish report the
        // failure.
        if (!m_input.valid() || !m_output.valid() || !m_error.valid())
            return;
        const std::string environment = win32::environmentBlock(extraEnv);
        m_started = win32::startProcess(win32::quotedCommandLine(argv), workDir.string(), &environment, m_input.childs,
            m_output.childs, m_error.childs, suspended);
        // While this process kept its copies of the write ends, readAll would wait forever, even
        // after the child had ended.
        m_input.closeChildEnd();
        m_output.closeChildEnd();
        m_error.closeChildEnd();
        // With no writer left, the child's first read of its standard input finds the end.
        m_input.closeOurEnd();
    }

    ~Child()
    {
        if (m_started.thread)
            CloseHandle(m_started.thread);
        if (m_started.process)
            CloseHandle(m_started.process);
    }

    void resume() const
    {
        if (m_started.thread)
            ResumeThread(m_started.thread);
    }

    // Both pipes are read until they close, so a chatty child never blocks.
    ProgramResult finish()
    {
        ProgramResult result;
        if (!m_started.process) {
            result.standardError = "the test could not start the program: error " + std::to_string(m_started.failure);
            return result;
        }
        // The two streams go to separate strings, so the threads need no lock.
        std::thread errorReader([&] { readAll(m_error.ours, result.standardError); });
        readAll(m_output.ours, result.standardOutput);
        errorReader.join();
        // The pipes can close before the process has ended, so the exit code has to wait for the
        // process itself.
        WaitForSingleObject(m_started.process, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(m_started.process, &code))
            result.exitCode = static_cast<int>(code);
        return result;
    }

private:
    win32::ChildPipe m_input;
    win32::ChildPipe m_output;
    win32::ChildPipe m_error;
    win32::Started m_started;
};

ProcessOptions withEnvironment(const std::vector<std::string>& extraEnv)
{
    ProcessOptions options;
    options.extraEnv = extraEnv;
    return options;
}

} // namespace

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
    const std::vector<std::string>& extraEnv)
    : BackgroundProcess(argv, workDir, withEnvironment(extraEnv))
{
}

BackgroundProcess::BackgroundProcess(
    const std::vector<std::string>& argv, const std::filesystem::path& workDir, const ProcessOptions& options)
{
    // Its standard input is a pipe whose writer is gone: it reads nothing.
    win32::ChildPipe input(true);
    if (!input.valid())
        return;
    input.closeOurEnd();
    const std::string environment = win32::environmentBlock(options.extraEnv);
    const win32::Started started = win32::startProcess(win32::quotedCommandLine(argv), workDir.string(), &environment,
        input.childs, GetStdHandle(STD_OUTPUT_HANDLE), GetStdHandle(STD_ERROR_HANDLE));
    if (!started.process)
        return;
    m_handle = started.process;
    m_pid = static_cast<pid_t>(GetProcessId(started.process));
}

BackgroundProcess::~BackgroundProcess()
{
    if (!m_handle)
        return;
    // A zero timeout only asks whether the process still runs. TerminateProcess does not wait for
    // the end, hence the second wait.
    if (WaitForSingleObject(m_handle, 0) == WAIT_TIMEOUT) {
        TerminateProcess(m_handle, 1);
        WaitForSingleObject(m_handle, INFINITE);
    }
    CloseHandle(m_handle);
}

// After a timeout the handle is kept, so the call can be repeated. Once the end was seen the
// handle is gone, and a later call returns nullopt at once. The wait is in whole milliseconds:
// 0.25 seconds gives 250.
std::optional<int> BackgroundProcess::waitForExit(double seconds)
{
    if (!m_handle)
        return std::nullopt;
    if (WaitForSingleObject(m_handle, static_cast<DWORD>(seconds * 1000)) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code = 0;
    const bool known = GetExitCodeProcess(m_handle, &code);
    CloseHandle(m_handle);
    m_handle = nullptr;
    m_pid = -1;
    return known ? std::optional<int>(static_cast<int>(code)) : std::nullopt;
}

ProgramResult runProgram(const std::vector<std::string>& argv, const std::filesystem::path& workDir,
    const std::vector<std::string>& extraEnv)
{
    return Child(argv, workDir, extraEnv, false).finish();
}

std::vector<ProgramResult> runTogether(int count, const std::vector<std::string>& argv,
    const std::filesystem::path& workDir, const std::vector<std::string>& extraEnv)
{
    std::vector<std::unique_ptr<Child>> children;
    // Each constructor closes its child's pipe ends before the next child starts, so no child
    // inherits a write end of an earlier one and keeps that pipe open.
    for (int i = 0; i < count; ++i)
        children.push_back(std::make_unique<Child>(argv, workDir, extraEnv, true));
    for (const auto& child : children)
        child->resume();
    // Read concurrently: a child that blocks on a full pipe would hold the
    // run log and keep the others waiting.
    std::vector<ProgramResult> results(children.size());
    std::vector<std::thread> readers;
    // The index is captured by value because the loop moves on while the threads run. Each thread
    // writes only its own element of results, which is already at full size.
    for (std::size_t i = 0; i < children.size(); ++i)
        readers.emplace_back([&, i] { results[i] = children[i]->finish(); });
    for (auto& reader : readers)
        reader.join();
    return results;
}

} // namespace varnel::test
