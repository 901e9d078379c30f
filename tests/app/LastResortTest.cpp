// The window program's last resort: an error that no handler took is one sentence on standard
// error and exit status 7, also when it escapes where nothing may throw, never an abort.
#include "SaveGameBuilder.h"

#include "ui/bkwLastResort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::exception_ptr Raised(int kind) {
    try {
        if (kind == 0)
            throw std::bad_alloc();
        if (kind == 1)
            throw std::runtime_error("Cannot read \"x.sav\": the file ends early.");
        throw 42;
    } catch (...) {
        return std::current_exception();
    }
}

const char* const KindNames[] = {"OutOfMemory", "StandardException", "AnythingElse", "NoError"};

template <typename TCase> std::string KindName(const testing::TestParamInfo<TCase>& info) {
    return KindNames[info.param.Kind];
}

struct TSentenceCase {
    int Kind; // 0 bad_alloc, 1 a standard exception, 2 anything else, 3 none
    const char* Sentence;
};

class LastResortSentence : public testing::TestWithParam<TSentenceCase> {};

TEST_P(LastResortSentence, SaysWhatEndedTheProgram) {
    const TSentenceCase& row = GetParam();
    const std::exception_ptr error = row.Kind == 3 ? nullptr : Raised(row.Kind);
    EXPECT_EQ(bkw::ui::LastResortSentence(error), row.Sentence);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LastResortSentence,
    testing::Values(TSentenceCase{0, "Out of memory."},
                    TSentenceCase{1, "Cannot read \"x.sav\": the file ends early."},
                    TSentenceCase{2, "Unknown error."}, TSentenceCase{3, "Unknown error."}),
    KindName<TSentenceCase>);

void ThrowWhereNothingMay(int kind) noexcept {
    std::rethrow_exception(Raised(kind));
}

struct TEndCase {
    int Kind;
    const char* Printed;
};

class LastResortEnd : public testing::TestWithParam<TEndCase> {};

// A child process escapes a noexcept function with the error: std::terminate, which would abort
// it, ends it with the sentence and status 7 instead.
TEST_P(LastResortEnd, EndsWithTheSentenceAndStatus7) {
    const TEndCase& row = GetParam();
    bkwtest::TTempDir dir;
    const std::string errors = (dir / "stderr.txt").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0)
            _exit(126);
        bkw::ui::InstallLastResort();
        ThrowWhereNothingMay(row.Kind);
        _exit(0);
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child did not end within 20 s";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), bkw::ui::LastResortExitStatus);
    std::ifstream printed(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}), row.Printed);
}

INSTANTIATE_TEST_SUITE_P(Errors, LastResortEnd,
                         testing::Values(TEndCase{0, "bkw0001: Out of memory.\n"},
                                         TEndCase{1, "bkw0001: Cannot read \"x.sav\": the file "
                                                     "ends early.\n"},
                                         TEndCase{2, "bkw0001: Unknown error.\n"}),
                         KindName<TEndCase>);

} // namespace
