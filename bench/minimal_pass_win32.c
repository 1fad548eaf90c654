/* The floor for the Windows benchmark: the same job as `varnel.exe /A` with
 * only the calls it needs, from KERNEL32 and the C runtime alone. Reads the
 * settings file in one read, takes the F and S keys of up to 15 definitions
 * (no dated names, no quoting), waits for the instance mutex, and for each
 * file: open unshared with delete access, measure, mark for deletion on the
 * same handle when over its limit, close. The run log gets one block,
 * written at once and flushed to the device. Errors are ignored as varnel
 * ignores them. Build (bench/windows_bench.sh does):
 *   x86_64-w64-mingw32-gcc -O2 -s -static -o minimal_pass_win32.exe minimal_pass_win32.c */
#define WIN32_LEAN_AND_MEAN
#define _WIN32_WINNT 0x0600
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

enum { definitions = 15, nameWidth = 100 };

static char names[definitions][nameWidth + 1];
static long long limits[definitions];

static void readSettings(void)
{
    static char text[65536];
    DWORD length = 0;
    HANDLE file = CreateFileA("VARNEL.INI", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    ReadFile(file, text, sizeof text - 1, &length, NULL);
    CloseHandle(file);
    text[length] = '\0';
    for (char* line = strtok(text, "\r\n"); line; line = strtok(NULL, "\r\n")) {
        char kind = line[0];
        if (kind != 'F' && kind != 'S')
            continue;
        char* end = NULL;
        long n = strtol(line + 1, &end, 10);
        if (n < 1 || n > definitions || *end != '=')
            continue;
        if (kind == 'F')
            snprintf(names[n - 1], sizeof names[n - 1], "%s", end + 1);
        else
            limits[n - 1] = _atoi64(end + 1);
    }
}

int main(void)
{
    readSettings();
    HANDLE mutex = CreateMutexA(NULL, FALSE, "Global\\Varnel-minimal-run-log");
    if (mutex)
        WaitForSingleObject(mutex, 5000);
    static char block[definitions * 160 + 512];
    SYSTEMTIME now;
    GetLocalTime(&now);
    int used = snprintf(block, sizeof block,
        "# %2d/%02d/%04d - %02d:%02d:%02d     (C=Created, D=Deleted, N=Not found, O=OK)\r\n"
        "---------------------------------------------------------------------\r\n",
        now.wDay, now.wMonth, now.wYear, now.wHour, now.wMinute, now.wSecond);
    for (int i = 0; i < definitions; ++i) {
        if (!names[i][0])
            continue;
        char letter = 'N';
        long long size = 0;
        HANDLE file = CreateFileA(
            names[i], GENERIC_READ | GENERIC_WRITE | DELETE, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
        if (file != INVALID_HANDLE_VALUE) {
            LARGE_INTEGER measured;
            GetFileSizeEx(file, &measured);
            size = measured.QuadPart;
            letter = size < limits[i] ? 'O' : ' ';
            if (size > limits[i]) {
                FILE_DISPOSITION_INFO disposition = {TRUE};
                letter = SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) ? 'D'
                                                                                                                 : ' ';
            }
            CloseHandle(file);
        }
        used += snprintf(block + used, sizeof block - used, "%c - File #%d: %s (%lld/%lld bytes)\r\n", letter, i + 1,
            names[i], size, limits[i]);
    }
    used += snprintf(
        block + used, sizeof block - used, "---------------------------------------------------------------------\r\n");
    HANDLE log = CreateFileA("VARNEL.LOG", GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_ALWAYS, 0, NULL);
    if (log != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        SetFilePointer(log, 0, NULL, FILE_END);
        WriteFile(log, block, (DWORD)used, &written, NULL);
        FlushFileBuffers(log);
        CloseHandle(log);
    }
    if (mutex) {
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
    return 0;
}
