// The search folder's lock: one holder at a time, whatever path names the folder; a run that
// waits takes it once the holder lets go, gives up after the bound with the sentence that says
// why, and takes it at once when the holder ended without letting go. It leaves nothing behind.
#include "SaveGameBuilder.h"
#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using bkw::files::TFolderLock;

class FolderLock : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory(Folder); }

    // The message of the error that taking the lock of `folder` raises, or nullopt.
    std::optional<std::string> LockError(const fs::path& folder) const {
        try {
            const TFolderLock lock(folder, folder / "x.pls");
        } catch (const bkw::TWriteError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    bkwtest::TTempDir Dir;
    const fs::path Folder = Dir / "search";
};

TEST_F(FolderLock, IsWaitedForUntilTheHolderLetsGo) {
    std::atomic<bool> held{false};
    std::atomic<bool> letGo{false};
    std::thread holder([&] {
        const TFolderLock lock(Folder, Folder / "x.pls");
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        letGo = true;
    });
    while (!held)
        std::this_thread::yield();
    EXPECT_EQ(LockError(Folder), std::nullopt);
    EXPECT_TRUE(letGo);
    holder.join();
    EXPECT_TRUE(bkwtest::EntryNames(Folder).empty());
}

// The folder by another path: the lock is the folder's, not its name's.
TEST_F(FolderLock, HeldPastTheBoundIsTheErrorNamingTheFolder) {
    const TFolderLock lock(Folder, Folder / "x.pls");
    const fs::path other = fs::absolute(Folder) / ".";
    std::optional<std::string> error;
    std::thread waiter([&] { error = LockError(other); });
    waiter.join();
    EXPECT_EQ(error, "Cannot write file " + bkw::Quoted(other / "x.pls") +
                         ": another run is writing into the folder " + bkw::Quoted(other) + ".");
}

TEST_F(FolderLock, MissingFolderIsTheSystemsError) {
    const std::optional<std::string> error = LockError(Dir / "missing");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->rfind("Cannot write file " + bkw::Quoted(Dir / "missing" / "x.pls") + ": ", 0),
              0u)
        << *error;
}

// A holder that ends without letting go: killed on POSIX, where the system drops its lock; on
// Windows a thread that ends while it holds the mutex leaves it abandoned, as a killed run does.
TEST_F(FolderLock, HolderThatEndedLeavesItFree) {
#ifdef _WIN32
    std::thread holder([&] { new TFolderLock(Folder, Folder / "x.pls"); });
    holder.join();
#else
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        const TFolderLock lock(Folder, Folder / "x.pls");
        const char mark = 'l';
        if (write(ready[1], &mark, 1) == 1)
            for (;;)
                pause();
        _exit(1);
    }
    char mark = 0;
    ASSERT_EQ(read(ready[0], &mark, 1), 1);
    close(ready[0]);
    close(ready[1]);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
#endif
    EXPECT_EQ(LockError(Folder), std::nullopt);
}

} // namespace
