#include "platform/program_starter.hpp"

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

} // namespace

void SystemProgramStarter::run(std::string_view commandLine)
{
    const std::string program = programPath(firstWord(commandLine));
    if (program.empty())
        return;
    std::string line(commandLine); // CreateProcessA may write into it
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Not waited for; the handles are let go at once so nothing is kept.
    if (CreateProcessA(
            program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
}

} // namespace varnel::platform
