// Starts a program with no standard handles at all, as a console starts a
// program of the window subsystem when nothing is redirected, and waits for
// its end; for the tests:
//   bare_starter PROGRAM [PARAMETER]
#include <string>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
        return 2;
    std::string commandLine = std::string("\"") + argv[1] + "\"";
    if (argc == 3)
        commandLine += std::string(" ") + argv[2];
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES; // and every handle null
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 1;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return 0;
}
