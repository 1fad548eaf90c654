/* The definitions both C programs of the check pass benchmark take from the
 * settings file, and how they take them: the F and S keys of up to 15
 * definitions, one a line (no sections, no dated names, no quoting), which
 * is all the benchmark's settings file holds. */
#ifndef VARNEL_BENCH_DEFINITIONS_H
#define VARNEL_BENCH_DEFINITIONS_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { definitions = 15, nameWidth = 100 };

static char names[definitions][nameWidth + 1];
static long long limits[definitions];

/* Takes the keys from `text`, a whole settings file ended by '\0', which it
 * cuts into lines. */
static void takeDefinitions(char* text)
{
    for (char* line = strtok(text, "\r\n"); line; line = strtok(NULL, "\r\n")) {
        char* rest;
        if ((line[0] != 'F' && line[0] != 'S') || line[1] < '1' || line[1] > '9')
            continue;
        long k = strtol(line + 1, &rest, 10);
        if (*rest != '=' || k < 1 || k > definitions)
            continue;
        if (line[0] == 'F')
            snprintf(names[k - 1], sizeof names[0], "%s", rest + 1);
        else
            limits[k - 1] = strtoll(rest + 1, NULL, 10);
    }
}

#endif
