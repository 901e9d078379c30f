/* The same-work floor of a bkw-search run that writes a search file: the least a program can do
 * for the same result. It reads the whole savegame into fresh memory mapped as the tables are
 * (whole huge pages at a 2 MiB boundary, advised for huge pages), then replaces a file of the
 * given size durably: a new file beside it, written, fsync'd, renamed over it, and the folder
 * fsync'd. No parsing, no search, no C++ runtime.
 *
 *     bkw-same-work-floor SAVEGAME TARGET BYTES
 *
 * TARGET's folder must exist. Exits 0 when every step succeeded, 1 with a message otherwise. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#define HUGE_PAGE ((size_t)2 << 20)

static int fail(const char* what, const char* path) {
    fprintf(stderr, "bkw-same-work-floor: %s %s: %s\n", what, path, strerror(errno));
    return 1;
}

/* Whole huge pages at a huge-page boundary, as the table memory maps them. */
static unsigned char* map_fresh(size_t bytes) {
    const size_t size = (bytes + HUGE_PAGE - 1) & ~(HUGE_PAGE - 1);
    unsigned char* mapped =
        mmap(NULL, size + HUGE_PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return NULL;
    const uintptr_t start = (uintptr_t)mapped;
    const uintptr_t aligned = (start + HUGE_PAGE - 1) & ~(uintptr_t)(HUGE_PAGE - 1);
    if (aligned > start)
        munmap(mapped, aligned - start);
    if (start + HUGE_PAGE > aligned)
        munmap((void*)(aligned + size), start + HUGE_PAGE - aligned);
    madvise((void*)aligned, size, MADV_HUGEPAGE);
    return (unsigned char*)aligned;
}

static int read_all(int fd, unsigned char* out, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        const ssize_t got = read(fd, out + done, bytes - done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return -1;
        done += (size_t)got;
    }
    return 0;
}

static int write_all(int fd, const unsigned char* data, size_t bytes) {
    size_t done = 0;
    while (done < bytes) {
        const ssize_t put = write(fd, data + done, bytes - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return -1;
        done += (size_t)put;
    }
    return 0;
}

static int read_savegame(const char* path, unsigned char** data, size_t* bytes) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0)
        return fail("cannot open", path);
    *bytes = (size_t)status.st_size;
    *data = map_fresh(*bytes);
    if (*data == NULL || read_all(fd, *data, *bytes) != 0)
        return fail("cannot read", path);
    close(fd);
    return 0;
}

/* The folder of `path`, or "." for a bare name. */
static void folder_of(const char* path, char* folder, size_t room) {
    const char* slash = strrchr(path, '/');
    if (slash == NULL)
        snprintf(folder, room, ".");
    else
        snprintf(folder, room, "%.*s", (int)(slash - path), path);
}

static int replace_durably(const char* target, const unsigned char* data, size_t bytes) {
    char temporary[4096];
    char folder[4096];
    snprintf(temporary, sizeof temporary, "%s.new", target);
    folder_of(target, folder, sizeof folder);
    const int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return fail("cannot create", temporary);
    if (write_all(fd, data, bytes) != 0 || fsync(fd) != 0 || close(fd) != 0)
        return fail("cannot write", temporary);
    if (rename(temporary, target) != 0)
        return fail("cannot rename over", target);
    const int dir = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || fsync(dir) != 0 || close(dir) != 0)
        return fail("cannot sync", folder);
    return 0;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: bkw-same-work-floor SAVEGAME TARGET BYTES\n");
        return 1;
    }
    unsigned char* data = NULL;
    size_t bytes = 0;
    if (read_savegame(argv[1], &data, &bytes) != 0)
        return 1;
    const size_t wanted = (size_t)strtoull(argv[3], NULL, 10);
    /* The file's bytes come from the savegame's, so that nothing is made up for them. */
    if (wanted > bytes) {
        fprintf(stderr, "bkw-same-work-floor: %zu bytes asked for, the savegame has %zu\n", wanted,
                bytes);
        return 1;
    }
    return replace_durably(argv[2], data, wanted);
}
