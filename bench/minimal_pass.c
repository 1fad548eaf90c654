/* The floor for the benchmark: the same job as `varnel /A` with only the
 * system calls it needs. Reads the settings file in one read, takes the F, S
 * and Y keys of up to 15 definitions (no dated names, no quoting), and for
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

enum { definitions = 15, nameWidth = 100 };

static char names[definitions][nameWidth + 1];
static long long limits[definitions];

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
    for (char* line = strtok(text, "\r\n"); line; line = strtok(NULL, "\r\n")) {
        char* end;
        if ((line[0] != 'F' && line[0] != 'S') || line[1] < '1' || line[1] > '9')
            continue;
        long k = strtol(line + 1, &end, 10);
        if (*end != '=' || k < 1 || k > definitions)
            continue;
        if (line[0] == 'F')
            snprintf(names[k - 1], sizeof names[0], "%s", end + 1);
        else
            limits[k - 1] = strtoll(end + 1, NULL, 10);
    }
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
