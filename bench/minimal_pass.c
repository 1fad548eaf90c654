/* The floor for the benchmark: the same job as `varnel /A` with only the
 * system calls it needs. Reads the settings file in one read, takes the F
 * and S keys of up to 15 definitions (bench/definitions.h), and for
 * each file: open unshared (a write lease taken and dropped), measure, close,
 * delete when over its limit. The run log gets one block, written at once,
 * flushed to the device, under flock. Errors are ignored as varnel ignores
 * them. Build: cc -O2 -o minimal_pass minimal_pass.c */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "definitions.h"

static void readSettings(void)
{
    static char text[65536];
    int fd = open("VARNEL.INI", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0)
        return;
    text[n] = '\0';
    takeDefinitions(text);
}

static int openUnshared(const char* name, struct stat* st)
{
    int fd = open(name, O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode) || (st->st_mode & 0222) == 0
        || fcntl(fd, F_SETLEASE, F_WRLCK) != 0) {
        close(fd);
        return -1;
    }
    fcntl(fd, F_SETLEASE, F_UNLCK);
    return fd;
}

int main(void)
{
    char block[4096];
    size_t used = 0;
    struct stat st;
    readSettings();
    int log = openUnshared("VARNEL.LOG", &st);
    if (log >= 0)
        flock(log, LOCK_EX | LOCK_NB);
    used += (size_t)snprintf(block + used, sizeof block - used, "# header\r\n----\r\n");
    for (int i = 0; i < definitions; ++i) {
        if (names[i][0] == '\0')
            continue;
        struct stat file;
        int fd = openUnshared(names[i], &file);
        if (fd < 0)
            continue;
        close(fd);
        int deleted = file.st_size > limits[i] && unlink(names[i]) == 0;
        used += (size_t)snprintf(block + used, sizeof block - used, "%c - File #%d: %s (%lld/%lld bytes)\r\n",
            deleted ? 'D' : 'O', i + 1, names[i], (long long)file.st_size, limits[i]);
    }
    used += (size_t)snprintf(block + used, sizeof block - used, "----\r\n");
    if (log >= 0) {
        if (pwrite(log, block, used, st.st_size) < 0)
            perror("run log");
        fsync(log);
        close(log);
    }
    return 0;
}
