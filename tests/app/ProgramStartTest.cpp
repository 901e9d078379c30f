// bkw0001 started with its standard descriptors closed opens them on the null device first, so
// that no file it opens later (a savegame, a search file) takes one of their numbers.
#include "SaveGameBuilder.h"
#include "TestPaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What descriptor `fd` of process `pid` is open on, and how ("" while it is not open).
struct TDescriptor {
    std::string Target;
    int AccessMode = -1;
};

TDescriptor DescriptorOf(pid_t pid, int fd) {
    const std::string base = "/proc/" + std::to_string(pid);
    char target[256] = {};
    const ssize_t length =
        readlink((base + "/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    TDescriptor descriptor{std::string(target, static_cast<std::size_t>(length))};
    std::ifstream info(base + "/fdinfo/" + std::to_string(fd));
    for (std::string key; info >> key;) {
        if (key == "flags:") {
            std::string octal;
            info >> octal;
            descriptor.AccessMode = static_cast<int>(std::stoul(octal, nullptr, 8)) & O_ACCMODE;
        }
    }
    return descriptor;
}

TEST(WindowProgram, OpensClosedStandardDescriptorsOnTheNullDevice) {
    bkwtest::TTempDir dir;
    const std::string program = bkwtest::TestPath("BKW0001_PATH").string();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (chdir(dir.Path().c_str()) != 0)
            _exit(126);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        close(STDIN_FILENO);
        close(STDOUT_FILENO);
        close(STDERR_FILENO);
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    // The window takes a moment to come up; its descriptors are set long before.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool prepared = false;
    TDescriptor seen[3];
    while (!prepared && std::chrono::steady_clock::now() < deadline) {
        prepared = true;
        for (int fd = 0; fd <= 2; ++fd) {
            seen[fd] = DescriptorOf(child, fd);
            prepared =
                prepared && seen[fd].Target == "/dev/null" && seen[fd].AccessMode == O_RDONLY;
        }
        if (!prepared)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    int status = 0;
    const bool running = waitpid(child, &status, WNOHANG) == 0;
    kill(child, SIGTERM);
    waitpid(child, &status, 0);
    EXPECT_TRUE(running) << "the program ended";
    EXPECT_TRUE(prepared) << "descriptors 0-2: \"" << seen[0].Target << "\" \"" << seen[1].Target
                          << "\" \"" << seen[2].Target << "\"";
}

} // namespace
