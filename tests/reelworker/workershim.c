// Preloaded into the worker by its tests (LD_PRELOAD), and into a preview's
// test, to act on the process's files at moments a test cannot otherwise
// reach. Set by the environment; without it every call passes through
// unchanged.
//
// REEL_SHIM_SWAP_PATH, REEL_SHIM_SWAP_PIPE, REEL_SHIM_SWAP_WHEN: at the
// first open of SWAP_PATH, the pipe SWAP_PIPE is renamed over it, just
// before that open ("open") or just after it ("opened").
//
// REEL_SHIM_HANG_WRITES, REEL_SHIM_HANG_MARK: a write to a file whose path
// holds HANG_WRITES never returns, as a muxer stuck in it would not; the
// file HANG_MARK is created when the first one starts.
//
// REEL_SHIM_SLOW_READS: each read of a file whose path holds SLOW_READS
// waits 20 ms first, so that a large file holds its reader for minutes,
// as a slow disk would, while the reader goes on asking to be stopped.
//
// REEL_SHIM_DELETE_AT, REEL_SHIM_DELETE: at the first open of a file whose
// path holds DELETE_AT, the files that DELETE names (full paths apart by
// ':') are deleted, just before that open, as their writer would; at the
// Nth such open instead with REEL_SHIM_DELETE_AT_OPEN=N.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

typedef int (*OpenAtFunction)(int, const char *, int, ...);
typedef ssize_t (*WriteFunction)(int, const void *, size_t);
typedef ssize_t (*ReadFunction)(int, void *, size_t);
typedef ssize_t (*PositionalReadFunction)(int, void *, size_t, off_t);

static int swapped = 0;
static int deleted = 0;
static int deleteAtOpens = 0;

static int isSwapMoment(const char *path, const char *when)
{
    const char *swapPath = getenv("REEL_SHIM_SWAP_PATH");
    const char *swapWhen = getenv("REEL_SHIM_SWAP_WHEN");
    return !swapped && path && swapPath && swapWhen && strcmp(path, swapPath) == 0
            && strcmp(swapWhen, when) == 0;
}

static void swapAt(const char *path, const char *when)
{
    if (!isSwapMoment(path, when))
        return;
    swapped = 1;
    rename(getenv("REEL_SHIM_SWAP_PIPE"), path);
}

static void deleteAt(const char *path)
{
    const char *at = getenv("REEL_SHIM_DELETE_AT");
    const char *names = getenv("REEL_SHIM_DELETE");
    if (deleted || !path || !at || !*at || !names || !strstr(path, at))
        return;
    const char *nth = getenv("REEL_SHIM_DELETE_AT_OPEN");
    if (++deleteAtOpens < (nth ? atoi(nth) : 1))
        return;
    deleted = 1;
    char *list = strdup(names);
    if (!list)
        return;
    char *rest = list;
    for (char *name = strsep(&rest, ":"); name; name = strsep(&rest, ":")) {
        if (*name)
            unlink(name);
    }
    free(list);
}

// open() is openat() in the working folder.
static int openIn(int folder, const char *path, int flags, mode_t mode)
{
    const OpenAtFunction real = (OpenAtFunction)dlsym(RTLD_NEXT, "openat");
    deleteAt(path);
    swapAt(path, "open");
    const int fd = real(folder, path, flags, mode);
    swapAt(path, "opened");
    return fd;
}

// The mode argument is there only where the flags say so.
#define READ_MODE(flags, mode) \
    do { \
        va_list arguments; \
        va_start(arguments, flags); \
        mode = (flags & (O_CREAT | O_TMPFILE)) ? (mode_t)va_arg(arguments, int) : 0; \
        va_end(arguments); \
    } while (0)

int open(const char *path, int flags, ...)
{
    mode_t mode;
    READ_MODE(flags, mode);
    return openIn(AT_FDCWD, path, flags, mode);
}

int openat(int folder, const char *path, int flags, ...)
{
    mode_t mode;
    READ_MODE(flags, mode);
    return openIn(folder, path, flags, mode);
}

// The same calls under their large-file names.
int open64(const char *path, int flags, ...) __attribute__((alias("open")));
int openat64(int folder, const char *path, int flags, ...) __attribute__((alias("openat")));

// Whether the file open on fd has the pattern in its path.
static int pathHolds(int fd, const char *pattern)
{
    if (!pattern || !*pattern)
        return 0;
    char link[64];
    char path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    return strstr(path, pattern) != NULL;
}

static int hangsWritesTo(int fd)
{
    return pathHolds(fd, getenv("REEL_SHIM_HANG_WRITES"));
}

static void hang(void)
{
    const char *mark = getenv("REEL_SHIM_HANG_MARK");
    if (mark) {
        const int fd = openIn(AT_FDCWD, mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
    }
    for (;;)
        pause();
}

ssize_t write(int fd, const void *buffer, size_t size)
{
    const WriteFunction real = (WriteFunction)dlsym(RTLD_NEXT, "write");
    if (hangsWritesTo(fd))
        hang();
    return real(fd, buffer, size);
}

static void slowRead(int fd)
{
    if (pathHolds(fd, getenv("REEL_SHIM_SLOW_READS"))) {
        const struct timespec delay = {0, 20 * 1000 * 1000};
        nanosleep(&delay, NULL);
    }
}

ssize_t read(int fd, void *buffer, size_t size)
{
    const ReadFunction real = (ReadFunction)dlsym(RTLD_NEXT, "read");
    slowRead(fd);
    return real(fd, buffer, size);
}

ssize_t pread(int fd, void *buffer, size_t size, off_t offset)
{
    const PositionalReadFunction real = (PositionalReadFunction)dlsym(RTLD_NEXT, "pread");
    slowRead(fd);
    return real(fd, buffer, size, offset);
}

ssize_t pread64(int fd, void *buffer, size_t size, off_t offset) __attribute__((alias("pread")));
