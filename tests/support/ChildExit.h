// BKW_EXPECT_EXIT(statement, predicate, regex): GoogleTest's EXPECT_EXIT, with the child's
// standard error taken where the test's own files are. GoogleTest 1.12 keeps it in a file that
// it makes in /tmp on POSIX, whatever TMPDIR says; there the child's standard error comes
// through a pipe instead, and nothing is written. On Windows GoogleTest's own keeps it in the
// folder of TMP or TEMP.
#pragma once

#include <gtest/gtest.h>

#ifdef _WIN32

#define BKW_EXPECT_EXIT(statement, predicate, regex) EXPECT_EXIT(statement, predicate, regex)

#else

#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#define BKW_EXPECT_EXIT(statement, predicate, regex)                                               \
    EXPECT_TRUE(::bkwtest::ChildExits([&] { statement; }, predicate, regex))

namespace bkwtest {

// Runs `statement` in a child process (forked, as GoogleTest's "fast" death tests are). True when
// the child ended on its own, with a wait status that `predicate` accepts, and wrote something
// that the POSIX extended `regex` matches to its standard error. A child still running after
// `bound` is killed, and fails.
inline ::testing::AssertionResult
ChildExits(const std::function<void()>& statement, const std::function<bool(int)>& predicate,
           const std::string& regex, std::chrono::seconds bound = std::chrono::seconds(20)) {
    int err[2];
    int returned[2]; // a byte comes through when the statement returns instead of ending
    if (pipe(err) != 0 || pipe(returned) != 0)
        return ::testing::AssertionFailure() << "cannot make the child's pipes";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        dup2(err[1], STDERR_FILENO);
        close(err[0]);
        close(err[1]);
        close(returned[0]);
        statement();
        const char mark = 'r';
        _exit(write(returned[1], &mark, 1) == 1 ? 0 : 1);
    }
    close(err[1]);
    close(returned[1]);
    std::string text;
    char mark = 0;
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool ended = child < 0;
    int status = 0;
    for (bool open = child > 0; !ended && std::chrono::steady_clock::now() < deadline;) {
        if (open) {
            pollfd readable{err[0], POLLIN, 0};
            char block[4096];
            const ssize_t got =
                poll(&readable, 1, 100) == 1 ? read(err[0], block, sizeof block) : -1;
            open = got != 0;
            if (got > 0)
                text.append(block, static_cast<std::size_t>(got));
        } else {
            usleep(10000);
        }
        ended = !open && waitpid(child, &status, WNOHANG) == child;
    }
    if (child > 0 && !ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    const bool statementReturned = read(returned[0], &mark, 1) == 1;
    close(err[0]);
    close(returned[0]);
    if (child < 0)
        return ::testing::AssertionFailure() << "cannot start the child";
    if (!ended)
        return ::testing::AssertionFailure()
               << "the child still ran after " << bound.count() << " s; its standard error:\n"
               << text;
    if (statementReturned)
        return ::testing::AssertionFailure() << "the statement returned instead of ending the "
                                             << "child; its standard error:\n"
                                             << text;
    if (!predicate(status))
        return ::testing::AssertionFailure() << "the child's wait status " << status
                                             << " is not the one expected; its standard error:\n"
                                             << text;
    if (!std::regex_search(text, std::regex(regex, std::regex::extended)))
        return ::testing::AssertionFailure()
               << "the child's standard error does not match \"" << regex << "\":\n"
               << text;
    return ::testing::AssertionSuccess();
}

} // namespace bkwtest

#endif
