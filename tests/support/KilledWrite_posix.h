// POSIX tests only: a write run in a child process and killed in the middle, once its first block
// of bytes has reached the file.
#pragma once

#include "PendingFileSeams.h"

#include <csignal>
#include <cstddef>
#include <functional>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bkwtest {

// Runs `writeFile` in a child with the seams of `mode`, stops the child after its first block of
// bytes reached the file and sends it `signal` there. Returns the signal that ended the child, or
// -1. A child that sends no block within 20 seconds is killed all the same, and gives -1.
inline int KillAfterFirstBlock(TNewFile mode, int signal, const std::function<void()>& writeFile) {
    int ready[2];
    if (pipe(ready) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(ready[0]);
        TPendingFileSeamsScope seams(mode);
        seams.Seams().AfterWrite = [&](std::size_t) {
            const char mark = 'w';
            if (write(ready[1], &mark, 1) == 1)
                for (;;)
                    pause();
        };
        writeFile();
        _exit(0); // the kill did not come
    }
    close(ready[1]);
    pollfd mark{ready[0], POLLIN, 0};
    char got = 0;
    const bool stopped = child > 0 && poll(&mark, 1, 20000) == 1 && read(ready[0], &got, 1) == 1;
    close(ready[0]);
    if (child > 0)
        kill(child, stopped ? signal : SIGKILL);
    int status = 0;
    if (child <= 0 || waitpid(child, &status, 0) != child || !stopped)
        return -1;
    return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
}

} // namespace bkwtest
