/* A slow or failing disk for the end-to-end tests, as the program meets
 * it: loaded into the program (LD_PRELOAD), every fsync of a file or
 * folder below KMO_SLOW_FSYNC_UNDER waits KMO_SLOW_FSYNC_MS milliseconds,
 * then fails with the errno KMO_SLOW_FSYNC_ERRNO when that is set, else
 * the system's fsync runs. Nothing else changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static int below(int fd) {
    const char* under = getenv("KMO_SLOW_FSYNC_UNDER");
    if (under == NULL || *under == '\0') return 0;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    return strncmp(path, under, strlen(under)) == 0;
}

static void wait_a_while(void) {
    const char* ms = getenv("KMO_SLOW_FSYNC_MS");
    const long wait = ms ? atol(ms) : 0;
    if (wait <= 0) return;
    struct timespec t = {wait / 1000, (wait % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0) {
    }
}

/* -1 with errno set when the fsync below the folder fails; 0 to go on. */
static int slowed(int fd) {
    if (!below(fd)) return 0;
    wait_a_while();
    const char* fail = getenv("KMO_SLOW_FSYNC_ERRNO");
    if (fail == NULL || atoi(fail) <= 0) return 0;
    errno = atoi(fail);
    return -1;
}

int fsync(int fd) {
    static int (*real)(int) = NULL;
    if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return slowed(fd) < 0 ? -1 : real(fd);
}

int fdatasync(int fd) {
    static int (*real)(int) = NULL;
    if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "fdatasync");
    return slowed(fd) < 0 ? -1 : real(fd);
}
