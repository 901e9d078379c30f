// The window program's last resort: an error that no handler took is one sentence on standard
// error and exit status 7, also when it escapes where nothing may throw, never an abort.
#include "AllocationLimit.h"
#include "SaveGameBuilder.h"
#include "TestPaths.h"

#include "ui/bkwLastResort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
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

// Whether the child ended within `seconds`, its wait status in `status`; one still running then
// is killed.
bool EndedWithin(pid_t child, int seconds, int& status) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    pid_t ended = 0;
    while ((ended = waitpid(child, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended != 0)
        return true;
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return false;
}

void ThrowWhereNothingMay(int kind) noexcept {
    std::rethrow_exception(Raised(kind));
}

struct TEndCase {
    const char* Label;
    int Kind;
    const char* Printed;
    bool NoMemoryLeft = false; // every allocation fails from the throw on
};

void PrintTo(const TEndCase& c, std::ostream* out) {
    *out << c.Label;
}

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
        std::optional<bkwtest::TAllocationLimit> noMemory;
        if (row.NoMemoryLeft)
            noMemory.emplace(0);
        ThrowWhereNothingMay(row.Kind);
        _exit(0);
    }
    int status = 0;
    ASSERT_TRUE(EndedWithin(child, 20, status)) << "the child did not end within 20 s";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), bkw::ui::LastResortExitStatus);
    std::ifstream printed(errors);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(printed), {}), row.Printed);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, LastResortEnd,
    testing::Values(TEndCase{"OutOfMemory", 0, "bkw0001: Out of memory.\n"},
                    TEndCase{"StandardException", 1,
                             "bkw0001: Cannot read \"x.sav\": the file ends early.\n"},
                    TEndCase{"AnythingElse", 2, "bkw0001: Unknown error.\n"},
                    // Not even the sentence can be made: the last resort needs no memory.
                    TEndCase{"NoMemoryLeft", 0, "bkw0001: Out of memory.\n", true},
                    TEndCase{"NoMemoryLeftForTheText", 1, "bkw0001: Out of memory.\n", true}),
    [](const auto& test) { return std::string(test.param.Label); });

struct TProgramCase {
    const char* Label;
    const char* Fault; // BKW_EVENT_LOOP_FAULT
    const char* Printed;
};

void PrintTo(const TProgramCase& c, std::ostream* out) {
    *out << c.Label;
}

class WindowProgramLastResort : public testing::TestWithParam<TProgramCase> {};

// The real bkw0001, its event loop failing at once: it ends with the documented status 7 and its
// sentence as the last line on standard error, also when the error escapes where nothing may
// throw (which without the last resort aborts it).
TEST_P(WindowProgramLastResort, EndsWithStatus7AndTheSentence) {
    bkwtest::TTempDir dir;
    const std::string errors = (dir / "stderr.txt").string();
    const std::string runtime = (dir / "runtime").string();
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
    const std::string program = bkwtest::TestPath("BKW0001_PATH").string();
    // Built beside this test program, and preloaded from there by its name alone: LD_PRELOAD
    // splits its paths at blanks, which the folder may hold.
    const std::string folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || dup2(fd, STDERR_FILENO) < 0 || chdir(dir.Path().c_str()) != 0)
            _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
        setenv("LD_PRELOAD", BKW_EVENT_LOOP_FAULT_NAME, 1);
        setenv("BKW_EVENT_LOOP_FAULT", GetParam().Fault, 1);
        // A sanitizer build's runtime need not come first then.
        const char* asan = getenv("ASAN_OPTIONS");
        const std::string options =
            std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_TRUE(EndedWithin(child, 60, status)) << "bkw0001 did not end within 60 s";
    std::ifstream printed(errors);
    const std::string text(std::istreambuf_iterator<char>(printed), {});
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ": " << text;
    EXPECT_EQ(WEXITSTATUS(status), 7) << text;
    const std::size_t lastLine = text.rfind('\n', text.size() >= 2 ? text.size() - 2 : 0);
    EXPECT_EQ(text.substr(lastLine == std::string::npos ? 0 : lastLine + 1), GetParam().Printed)
        << text;
}

INSTANTIATE_TEST_SUITE_P(
    Errors, WindowProgramLastResort,
    testing::Values(TProgramCase{"OutOfMemory", "out-of-memory", "bkw0001: Out of memory.\n"},
                    TProgramCase{"Error", "error",
                                 "bkw0001: Cannot read \"x.sav\": the file ends early.\n"},
                    TProgramCase{"EscapingWhereNothingMayThrow", "escaping",
                                 "bkw0001: escaped where nothing may throw\n"}),
    [](const auto& test) { return std::string(test.param.Label); });

} // namespace
