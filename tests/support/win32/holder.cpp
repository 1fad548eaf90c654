// A second Windows process that holds a file open, for the tests:
//   holder FILE ACCESS SHARE
// ACCESS is "r", "w" or "rw"; SHARE any of "r", "w", "d" (read, write,
// delete) or "-" for none. Writes "y" on standard output once the file is
// open ("n" when the open failed) and keeps it open until its standard
// input is closed.
#include <string_view>
#include <windows.h>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    const std::string_view access = argv[2];
    const std::string_view share = argv[3];
    DWORD desired = 0;
    if (access.find('r') != std::string_view::npos)
        desired |= GENERIC_READ;
    if (access.find('w') != std::string_view::npos)
        desired |= GENERIC_WRITE;
    DWORD mode = 0;
    if (share.find('r') != std::string_view::npos)
        mode |= FILE_SHARE_READ;
    if (share.find('w') != std::string_view::npos)
        mode |= FILE_SHARE_WRITE;
    if (share.find('d') != std::string_view::npos)
        mode |= FILE_SHARE_DELETE;
    const HANDLE file = CreateFileA(argv[1], desired, mode, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const char state = file != INVALID_HANDLE_VALUE ? 'y' : 'n';
    DWORD done = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), &state, 1, &done, nullptr);
    char ignored;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &ignored, 1, &done, nullptr) && done > 0) { }
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    return 0;
}
