// Holds Wine's desktop for a whole test run: the desktop closes soon after
// the last program of the session ends, and the next program to need one
// starts it again, with its own display or none, racing the one that is
// closing. Started first, on the test run's display, this hidden window keeps
// the one desktop until the session's server ends it.
//   wine_desktop_keeper.exe READY_FILE
// creates READY_FILE once its window exists.
#include <windows.h>

int main(int argc, char** argv)
{
    const HWND window = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    if (!window)
        return 1;
    if (argc > 1) {
        const HANDLE ready = CreateFileA(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (ready != INVALID_HANDLE_VALUE)
            CloseHandle(ready);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0)
        DispatchMessageA(&message);
    return 0;
}
