#include "platform/program_starter.hpp"

#include <optional>
#include <string>
#include <windows.h>

namespace varnel::platform {

namespace {

std::string_view firstWord(std::string_view line)
{
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos)
        return {};
    const std::size_t end = line.find_first_of(" \t", start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

std::string folder(UINT(WINAPI* query)(LPSTR, UINT))
{
    char path[MAX_PATH];
    const UINT length = query(path, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::string(path, length) : std::string();
}

// The program a bare name stands for, looked up in the system folders and
// then on PATH, never in the current directory: that is a log folder, and a
// program dropped there must not run in place of Notepad.
std::string programPath(std::string_view name)
{
    if (name.find_first_of("\\/:") != std::string_view::npos)
        return std::string(name);
    std::string folders = folder(GetSystemDirectoryA) + ';' + folder(GetWindowsDirectoryA);
    if (const DWORD size = GetEnvironmentVariableA("PATH", nullptr, 0); size > 0) {
        std::string path(size, '\0');
        path.resize(GetEnvironmentVariableA("PATH", path.data(), size));
        folders += ';' + path;
    }
    const std::string file(name);
    char found[MAX_PATH];
    char* filePart = nullptr;
    const DWORD length = SearchPathA(folders.c_str(), file.c_str(), ".exe", MAX_PATH, found, &filePart);
    return length > 0 && length < MAX_PATH ? std::string(found, length) : std::string();
}

// How long a started program is given to fail at once before it counts as
// started: short, as the window waits for it.
constexpr DWORD earlyEndMilliseconds = 250;

// What a command line was to open: Notepad's file as a full path, else the
// program.
std::string targetOf(std::string_view line, std::string_view name)
{
    std::string_view rest = line.substr(line.find(name) + name.size());
    const std::size_t start = rest.find_first_not_of(" \t");
    const std::size_t end = rest.find_last_not_of(" \t");
    std::string program(name);
    for (char& c : program)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const bool notepad = program == "notepad.exe" || program == "notepad" || program.ends_with("\\notepad.exe");
    if (!notepad || start == std::string_view::npos)
        return std::string(name);
    const std::string file(rest.substr(start, end - start + 1));
    char full[MAX_PATH];
    const DWORD length = GetFullPathNameA(file.c_str(), MAX_PATH, full, nullptr);
    return length > 0 && length < MAX_PATH ? std::string(full, length) : file;
}

} // namespace

std::optional<StartFailure> SystemProgramStarter::run(std::string_view commandLine)
{
    const std::string_view name = firstWord(commandLine);
    if (name.empty())
        return std::nullopt;
    const std::string program = programPath(name);
    if (program.empty())
        return StartFailure{targetOf(commandLine, name), std::string(name) + " was not found"};
    std::string line(commandLine); // CreateProcessA may write into it
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return StartFailure{targetOf(commandLine, name),
            std::string(name) + " could not be started (error " + std::to_string(GetLastError()) + ")"};
    CloseHandle(process.hThread);
    // A moment for a program that fails at once; one still running has
    // started and is not waited for. The handle is let go either way.
    DWORD code = 0;
    const bool endedAtOnce = WaitForSingleObject(process.hProcess, earlyEndMilliseconds) == WAIT_OBJECT_0
        && GetExitCodeProcess(process.hProcess, &code) && code != 0;
    CloseHandle(process.hProcess);
    if (endedAtOnce)
        return StartFailure{
            targetOf(commandLine, name), std::string(name) + " ended at once with exit code " + std::to_string(code)};
    return std::nullopt;
}

std::string installedReadme()
{
    std::string path(MAX_PATH, '\0');
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    path = path.substr(0, path.find_last_of('\\') + 1) + "readme.txt";
    return isExistingFile(path) ? path : std::string();
}

bool isExistingFile(std::string_view name)
{
    const DWORD attributes = GetFileAttributesA(std::string(name).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

} // namespace varnel::platform
