/* The floor that varnel's own safety steps set: the system calls that
 * `varnel /A` makes on the benchmark's fixture, in its order, and nothing
 * else. Settings as bench/minimal_pass.c reads them (F and S keys only), but
 * read under a read lease; the local time for the header; the instance lock
 * in the private lock folder; the run log opened unshared, the header and
 * each file's line written as soon as they are settled, one flush at the
 * end; for each file the look for a leftover set aside by a killed run, the
 * look before the open, the open under a kept write lease and, over the
 * limit, the deletion by renaming aside, looking again and unlinking. Keep
 * it in step with `strace -f varnel /A` on the fixture: what varnel takes
 * beyond this is its own work in user space and its start as a C++ program.
 * Build: cc -O2 -o syscall_floor syscall_floor.c */
#define _GNU_SOURCE
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "definitions.h"

static void readSettings(void)
{
    static char text[65536];
    struct stat st;
    int fd = open("./VARNEL.INI", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    fstat(fd, &st);
    signal(SIGIO, SIG_IGN); /* once: a lease break cannot end the program */
    fcntl(fd, F_SETLEASE, F_RDLCK);
    /* Under the lease a read short of what was asked ended at the end. */
    ssize_t n = read(fd, text, (size_t)st.st_size + 1);
    close(fd);
    if (n <= 0)
        return;
    text[n] = '\0';
    takeDefinitions(text);
}

/* The instance lock: a lock file in a folder only this user can open. */
static int instanceLock(void)
{
    char cwd[4096], folder[4096];
    if (getcwd(cwd, sizeof cwd) == NULL)
        return -1;
    uid_t self = geteuid();
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (self == 0)
        snprintf(folder, sizeof folder, "/run/varnel");
    else if (runtime != NULL && runtime[0] == '/')
        snprintf(folder, sizeof folder, "%s/varnel", runtime);
    else
        snprintf(folder, sizeof folder, "/tmp/varnel-%u", (unsigned)self);
    int dir = open(folder, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_DIRECTORY);
    if (dir < 0 && mkdir(folder, 0700) == 0)
        dir = open(folder, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_DIRECTORY);
    if (dir < 0)
        return -1;
    struct stat st;
    fstat(dir, &st);
    int lock = openat(dir, "floor-VARNEL.LOG.lock", O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock >= 0)
        flock(lock, LOCK_EX | LOCK_NB);
    close(dir);
    geteuid();
    return lock;
}

int main(void)
{
    char line[256];
    struct stat st;
    struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    poll(standard, 3, 0);
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    readSettings();
    sigset_t ends;
    sigemptyset(&ends);
    sigaddset(&ends, SIGHUP);
    sigaddset(&ends, SIGINT);
    sigaddset(&ends, SIGTERM);
    sigprocmask(SIG_BLOCK, &ends, NULL);
    time_t now = time(NULL);
    struct tm local;
    localtime_r(&now, &local);
    int lock = instanceLock();

    int log = -1;
    off_t at = 0;
    if (lstat("./VARNEL.LOG", &st) == 0) {
        log = open("./VARNEL.LOG", O_RDWR | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
        if (log >= 0) {
            fstat(log, &st);
            fcntl(log, F_SETLEASE, F_WRLCK);
            fcntl(log, F_SETLEASE, F_UNLCK);
            at = st.st_size;
            char last;
            if (at > 0)
                (void)pread(log, &last, 1, at - 1);
        }
    }
    int used = snprintf(line, sizeof line, "# %02d/%02d/%04d - %02d:%02d:%02d%*s\r\n%.69s\r\n", local.tm_mday,
        local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, 46, "",
        "---------------------------------------------------------------------");
    if (log >= 0 && pwrite(log, line, (size_t)used, at) == used)
        at += used;

    for (int i = 0; i < definitions; ++i) {
        if (names[i][0] == '\0')
            continue;
        char aside[nameWidth + 32];
        snprintf(aside, sizeof aside, "%.100s.varnel-deleting", names[i]);
        lstat(aside, &st);
        struct stat file;
        int deleted = 0;
        int fd = lstat(names[i], &file) == 0 ? open(names[i], O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC) : -1;
        if (fd >= 0) {
            /* The lease first: the size seen is the size under it. */
            int leased = fcntl(fd, F_SETLEASE, F_WRLCK) == 0;
            fstat(fd, &file);
            if (leased && file.st_size > limits[i]) {
                if (renameat2(AT_FDCWD, names[i], AT_FDCWD, aside, RENAME_NOREPLACE) == 0) {
                    lstat(aside, &st);
                    fcntl(fd, F_GETLEASE);
                    deleted = unlink(aside) == 0;
                    fcntl(fd, F_GETLEASE);
                }
            }
            close(fd);
        }
        used = snprintf(line, sizeof line, "%c - File #%d: %s (%lld/%lld bytes)\r\n",
            fd < 0        ? 'N'
                : deleted ? 'D'
                          : 'O',
            i + 1, names[i], fd < 0 ? 0LL : (long long)file.st_size, limits[i]);
        if (log >= 0 && pwrite(log, line, (size_t)used, at) == used)
            at += used;
    }
    used = snprintf(
        line, sizeof line, "%.69s\r\n", "---------------------------------------------------------------------");
    if (log >= 0) {
        if (pwrite(log, line, (size_t)used, at) < 0)
            perror("run log");
        fsync(log);
        close(log);
    }
    if (lock >= 0)
        close(lock);
    sigprocmask(SIG_UNBLOCK, &ends, NULL);
    return 0;
}
