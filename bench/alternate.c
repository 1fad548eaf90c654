/* Times programs run in turn: round after round, each program once (the
 * order moved on by one each round), with an untimed preparation before
 * every run. On a shared machine a burst of load then falls on runs of
 * every program alike instead of on one program's block of runs, and the
 * ratio of two programs' times within one round is a fair sample.
 *
 *   alternate ROUNDS PREPARE NAME COMMAND [NAME COMMAND ...]
 *
 * PREPARE is run by /bin/sh before every run. A COMMAND is split at spaces
 * and started without a shell; its output goes to /dev/null. Three rounds
 * are run untimed first. Prints one line a timed run: the round, the name
 * and the wall time from the start to the end of the process in seconds.
 * Build: cc -O2 -o alternate alternate.c */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

enum { warmupRounds = 3, maxPrograms = 16, maxWords = 64 };

struct program {
    const char* name;
    char* words[maxWords];
};

static int runAndWait(const char* path, char* const* words, const posix_spawn_file_actions_t* quiet)
{
    pid_t child;
    if (posix_spawn(&child, path, quiet, NULL, words, environ) != 0)
        return -1;
    int status;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int main(int argc, char** argv)
{
    if (argc < 5 || (argc - 3) % 2 != 0 || (argc - 3) / 2 > maxPrograms) {
        fprintf(stderr, "usage: alternate ROUNDS PREPARE NAME COMMAND [NAME COMMAND ...]\n");
        return 2;
    }
    const int rounds = atoi(argv[1]);
    char* prepare[] = {"/bin/sh", "-c", argv[2], NULL};
    const int count = (argc - 3) / 2;
    struct program programs[maxPrograms];
    for (int i = 0; i < count; ++i) {
        programs[i].name = argv[3 + 2 * i];
        int n = 0;
        for (char* word = strtok(argv[4 + 2 * i], " "); word && n < maxWords - 1; word = strtok(NULL, " "))
            programs[i].words[n++] = word;
        programs[i].words[n] = NULL;
        if (n == 0) {
            fprintf(stderr, "alternate: the command of %s is empty\n", programs[i].name);
            return 2;
        }
    }
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    for (int round = -warmupRounds; round < rounds; ++round) {
        for (int k = 0; k < count; ++k) {
            const struct program* program = &programs[((round % count + count) % count + k) % count];
            if (runAndWait(prepare[0], prepare, NULL) != 0) {
                fprintf(stderr, "alternate: the preparation failed\n");
                return 2;
            }
            struct timespec start, end;
            clock_gettime(CLOCK_MONOTONIC, &start);
            const int status = runAndWait(program->words[0], program->words, &quiet);
            clock_gettime(CLOCK_MONOTONIC, &end);
            if (status != 0) {
                fprintf(stderr, "alternate: %s ended with %d\n", program->name, status);
                return 2;
            }
            if (round >= 0)
                printf("%d %s %.9f\n", round, program->name,
                    (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9);
        }
    }
    return 0;
}
