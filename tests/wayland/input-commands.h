/* The command language of the Wayland tests' input tools (fake-input.c, gnome/remote-input.c,
 * sway/wlr-input.c): the words of one command and the loop over commands from argv (separated
 * by ";") or, with none there, one per line on stdin, each answered "ok".
 *   move X Y | button left|right|middle|CODE down|up|click | key CODE down|up|tap | ...
 * Each tool runs the commands with its own desktop's calls. Included by one source file each.
 */
#ifndef VELMORIX_INPUT_COMMANDS_H
#define VELMORIX_INPUT_COMMANDS_H

#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static inline int parse_long(const char *text, long *out)
{
    char *end = NULL;
    errno = 0;
    long value = strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0')
        return -1;
    *out = value;
    return 0;
}

static inline int parse_double(const char *text, double *out)
{
    char *end = NULL;
    errno = 0;
    double value = strtod(text, &end);
    if (errno != 0 || end == text || *end != '\0')
        return -1;
    *out = value;
    return 0;
}

/* left, right, middle or a Linux BTN_* code. */
static inline int parse_button(const char *text, uint32_t *out)
{
    long code;
    if (strcmp(text, "left") == 0)
        *out = 0x110; /* BTN_LEFT */
    else if (strcmp(text, "right") == 0)
        *out = 0x111; /* BTN_RIGHT */
    else if (strcmp(text, "middle") == 0)
        *out = 0x112; /* BTN_MIDDLE */
    else if (parse_long(text, &code) == 0 && code > 0 && code <= UINT32_MAX)
        *out = (uint32_t)code;
    else
        return -1;
    return 0;
}

/* Returns 0 for press, 1 for release, 2 for both (click/tap), -1 otherwise. */
static inline int parse_action(const char *text)
{
    if (strcmp(text, "down") == 0 || strcmp(text, "press") == 0)
        return 0;
    if (strcmp(text, "up") == 0 || strcmp(text, "release") == 0)
        return 1;
    if (strcmp(text, "click") == 0 || strcmp(text, "tap") == 0)
        return 2;
    return -1;
}

/* Splits a line at blanks into at most max words (in place); -1 when there are more. A word
 * starting with # ends the line. */
static inline int split_words(char *line, char **words, int max)
{
    int count = 0;
    char *save = NULL;
    for (char *word = strtok_r(line, " \t\r\n", &save); word; word = strtok_r(NULL, " \t\r\n", &save)) {
        if (word[0] == '#')
            break;
        if (count == max)
            return -1;
        words[count++] = word;
    }
    return count;
}

/* Runs the commands of argv[0..argc) (";" between them) or, with argc 0, those on stdin, one
 * per line, answering "ok" for each one done. Stops at the first command whose run returns
 * non-zero and returns that; 0 when all ran. */
static inline int run_commands(int argc, char **argv, int (*run)(void *context, int argc, char **argv),
                               void *context, const char *tool)
{
    int status = 0;
    if (argc > 0) {
        int start = 0;
        for (int i = 0; i <= argc && status == 0; ++i) {
            if (i == argc || strcmp(argv[i], ";") == 0) {
                status = run(context, i - start, argv + start);
                start = i + 1;
            }
        }
        return status;
    }
    char *line = NULL;
    size_t size = 0;
    while (status == 0 && getline(&line, &size, stdin) >= 0) {
        char *words[8];
        int count = split_words(line, words, 8);
        if (count < 0) {
            fprintf(stderr, "%s: too many words in a command\n", tool);
            status = 1;
            break;
        }
        status = run(context, count, words);
        if (status == 0 && count > 0) {
            printf("ok\n");
            fflush(stdout);
        }
    }
    free(line);
    return status;
}

#endif
