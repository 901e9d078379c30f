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

TEST(CheckedOutput, AFullDiskIsReportedAndTheStreamTakesNothingMore) {
    TCheckedStream out(open("/dev/full", O_WRONLY));
    out.Stream << "bkw-search 2.1.1.19" << std::endl;
    EXPECT_TRUE(out.Stream.bad());
    EXPECT_EQ(out.Buffer.Error(), std::errc::no_space_on_device);
    out.Stream << "more";
    EXPECT_EQ(out.Buffer.Close(), std::errc::no_space_on_device);
}

TEST(CheckedOutput, AnUnflushedFailureIsReportedByClose) {
    TCheckedStream out(open("/dev/full", O_WRONLY));
    out.Stream << "buffered";
    EXPECT_TRUE(out.Stream.good());
    EXPECT_EQ(out.Buffer.Close(), std::errc::no_space_on_device);
}

TEST(CheckedOutput, AReadOnlyDescriptorIsABadDescriptor) {
    TCheckedStream out(open("/dev/null", O_RDONLY));
    out.Stream << "lost?" << std::flush;
    EXPECT_EQ(out.Buffer.Error(), std::errc::bad_file_descriptor);
}

TEST(CheckedOutput, AClosedPipeIsABrokenPipeWhenTheSignalIsIgnored) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    close(pipeEnds[0]);
    const auto previous = std::signal(SIGPIPE, SIG_IGN);
    TCheckedStream out(pipeEnds[1]);
    out.Stream << "0\t17\tEngland" << std::endl;
    std::signal(SIGPIPE, previous);
    EXPECT_EQ(out.Buffer.Error(), std::errc::broken_pipe);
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
