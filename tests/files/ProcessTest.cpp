// The process around the programs on POSIX: closed standard descriptors are opened on the null
// device first, and a standard stream reports every write that fails.
#include "ChildExit.h"
#include "SanitizerBuild.h"
#include "SaveGameBuilder.h"
#include "files/bkwProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <tuple>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Child exit codes: what was wrong after PrepareProcess.
enum TChildExit { ceFine, ceNotNullDevice, ceWritable, ceWriteVanished, ceLowNumber, ceSignal };

bool OnTheNullDevice(int fd, const struct stat& null) {
    struct stat status {};
    return fstat(fd, &status) == 0 && S_ISCHR(status.st_mode) && status.st_rdev == null.st_rdev;
}

[[noreturn]] void PrepareWithClosedDescriptors(bool closeInput) {
    struct stat null {};
    stat("/dev/null", &null);
    if (closeInput)
        close(STDIN_FILENO);
    close(STDOUT_FILENO);
    close(STDERR_FILENO);

    bkw::files::PrepareProcess();

    for (int fd = closeInput ? 0 : 1; fd <= 2; ++fd) {
        if (!OnTheNullDevice(fd, null))
            std::_Exit(ceNotNullDevice);
        if ((fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY)
            std::_Exit(ceWritable);
    }
    // A message written to a closed stream fails, as it would have before.
    if (write(STDERR_FILENO, "x", 1) != -1 || errno != EBADF)
        std::_Exit(ceWriteVanished);
    // A file opened now never takes a standard number.
    const int opened = open("/dev/null", O_WRONLY);
    if (opened <= STDERR_FILENO)
        std::_Exit(ceLowNumber);
    struct sigaction action {};
    sigaction(SIGXFSZ, nullptr, &action);
    std::_Exit(action.sa_handler == SIG_IGN ? ceFine : ceSignal);
}

TEST(PrepareProcess, OpensClosedStandardDescriptorsOnTheNullDeviceReadOnly) {
    BKW_EXPECT_EXIT(PrepareWithClosedDescriptors(true), ::testing::ExitedWithCode(ceFine), "");
    BKW_EXPECT_EXIT(PrepareWithClosedDescriptors(false), ::testing::ExitedWithCode(ceFine), "");
}

[[noreturn]] void PrepareWithOpenDescriptors() {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0 || dup2(pipeEnds[1], STDOUT_FILENO) < 0)
        std::_Exit(1);
    struct stat before {};
    fstat(STDOUT_FILENO, &before);
    bkw::files::PrepareProcess();
    struct stat after {};
    fstat(STDOUT_FILENO, &after);
    std::_Exit(before.st_ino == after.st_ino && S_ISFIFO(after.st_mode) &&
                       write(STDOUT_FILENO, "x", 1) == 1
                   ? 0
                   : 1);
}

TEST(PrepareProcess, LeavesOpenDescriptorsAlone) {
    BKW_EXPECT_EXIT(PrepareWithOpenDescriptors(), ::testing::ExitedWithCode(0), "");
}

// A checked stream on a descriptor of its own, which Close closes.
struct TCheckedStream {
    explicit TCheckedStream(int fd) : Buffer(fd), Stream(&Buffer) {}
    bkw::files::TCheckedOutput Buffer;
    std::ostream Stream;
};

TEST(CheckedOutput, DeliversEveryByteAndClosesCleanly) {
    bkwtest::TTempDir dir;
    const std::string path = (dir / "out").string();
    TCheckedStream out(open(path.c_str(), O_WRONLY | O_CREAT, 0644));
    const std::string big(100000, 'b');
    out.Stream << "Brackwell x.pls saved." << 2 << " player(s) found." << std::endl << big;
    EXPECT_TRUE(out.Stream.good());
    EXPECT_FALSE(out.Buffer.Close());
    const std::vector<std::uint8_t> bytes = bkwtest::ReadFileBytes(path);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
              "Brackwell x.pls saved.2 player(s) found.\n" + big);
}

// A descriptor whose every write fails, and the reason Close gives for it.
struct TFailingDescriptor {
    const char* Label;
    int (*Open)();
    std::errc Reason;
};

void PrintTo(const TFailingDescriptor& c, std::ostream* out) {
    *out << c.Label;
}

int FullDisk() {
    return open("/dev/full", O_WRONLY);
}

// A standard descriptor that was closed at the start, as PrepareProcess leaves it.
int ReadOnly() {
    return open("/dev/null", O_RDONLY);
}

// Its reader gone; the test ignores SIGPIPE while it runs.
int ClosedPipe() {
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    close(ends[0]);
    return ends[1];
}

// Each failing descriptor, with text of that many bytes in one write: a line, a buffer's size,
// one more, and far more.
class CheckedOutputFailure
    : public ::testing::TestWithParam<std::tuple<TFailingDescriptor, std::size_t>> {
protected:
    void SetUp() override { FPrevious = std::signal(SIGPIPE, SIG_IGN); }
    void TearDown() override { std::signal(SIGPIPE, FPrevious); }

private:
    void (*FPrevious)(int) = SIG_DFL;
};

// The failure is kept with the system's reason, whether it came at a write or only at the
// close, and the stream goes bad with it.
TEST_P(CheckedOutputFailure, IsReportedByCloseWithTheSystemsReason) {
    const auto& [descriptor, size] = GetParam();
    TCheckedStream out(descriptor.Open());
    out.Stream << std::string(size, 'x');
    if (size > 4096) {
        EXPECT_TRUE(out.Stream.bad()) << "a write that does not fit the buffer fails at once";
    }
    EXPECT_EQ(out.Buffer.Close(), descriptor.Reason);
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, CheckedOutputFailure,
    ::testing::Combine(
        ::testing::Values(TFailingDescriptor{"FullDisk", &FullDisk, std::errc::no_space_on_device},
                          TFailingDescriptor{"ReadOnly", &ReadOnly, std::errc::bad_file_descriptor},
                          TFailingDescriptor{"ClosedPipeWithTheSignalIgnored", &ClosedPipe,
                                             std::errc::broken_pipe}),
        ::testing::Values(std::size_t{20}, std::size_t{4096}, std::size_t{4097},
                          std::size_t{100000})),
    [](const auto& test) {
        return std::string(std::get<0>(test.param).Label) + "_" +
               std::to_string(std::get<1>(test.param));
    });

// A write that fails once and would work again (a full pipe that does not block, then read):
// nothing goes out after the first failure, which would leave a gap in the output, and the first
// failure is the one reported.
TEST(CheckedOutput, WritesNothingAfterTheFirstFailure) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[0], F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, O_NONBLOCK), 0);
    const std::string block(4096, 'f');
    while (write(ends[1], block.data(), block.size()) > 0) {
    }
    while (write(ends[1], "f", 1) > 0) { // the room a block did not fit in
    }
    TCheckedStream out(ends[1]);
    out.Stream << "lost" << std::flush;
    EXPECT_TRUE(out.Stream.bad());

    char drained[4096];
    while (read(ends[0], drained, sizeof drained) > 0) {
    }
    out.Stream << "after the gap" << std::flush;
    EXPECT_EQ(out.Buffer.Close(), std::errc::resource_unavailable_try_again);
    EXPECT_EQ(read(ends[0], drained, sizeof drained), 0) << "written after the failure";
    close(ends[0]);
}

// Child exit codes of a write under an address-space limit.
enum TLimitedWrite { lwDelivered, lwReported, lwLostUnseen, lwNoLimit };

// Writes 64 MiB through a checked stream once no block of that size can be had any more.
[[noreturn]] void WriteBigTextUnderAMemoryLimit(const std::string& path) {
    const std::string big(std::size_t{64} << 20, 'b');
    TCheckedStream out(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644));
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(getpagesize()) + (16 << 20);
    const rlimit lowered{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &lowered) != 0)
        std::_Exit(lwNoLimit);
    out.Stream << big;
    const std::error_code error = out.Buffer.Close();
    struct stat written {};
    const bool whole = stat(path.c_str(), &written) == 0 &&
                       static_cast<std::size_t>(written.st_size) == big.size();
    std::_Exit(whole && !error ? lwDelivered : error ? lwReported : lwLostUnseen);
}

// A write needs no memory of its own: one that did could fail where no error is kept, as the
// stream catches the exception, and the output would be lost with a clean close.
TEST(CheckedOutput, AWriteNeedsNoMemoryOfItsOwn) {
#ifdef BKW_UNDER_SANITIZER
    GTEST_SKIP() << "no address-space limit under the sanitizers";
#endif
    bkwtest::TTempDir dir;
    BKW_EXPECT_EXIT(WriteBigTextUnderAMemoryLimit((dir / "out").string()),
                    ::testing::ExitedWithCode(lwDelivered), "");
}

} // namespace
