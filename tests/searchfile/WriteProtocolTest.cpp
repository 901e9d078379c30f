// What every search-file write guarantees, on every platform, whether the new file is unnamed
// while it is written or has a temporary name:
// - it says "saved" only when the file at the name holds exactly its bytes;
// - one run at a time writes into a folder: another waits for it, then writes;
// - killed, it leaves nothing, or at most a file that the next write removes;
// - the file is synced before it gets its name, the folder after (not for a file written in
//   place, which keeps its entry).
#include "ChildExit.h"
#include "PendingFileSeams.h"
#include "SaveGameBuilder.h"
#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#endif

namespace {

namespace fs = std::filesystem;
using bkw::TSearchFileKind;
using bkwtest::TNewFile;

// Three staff records whose identity bytes are the writer's own: each writer's file differs.
bkw::TcmStaffs StaffOfWriter(int writer) {
    bkw::TcmStaffs staffs;
    for (int record = 0; record < 3; ++record) {
        bkw::TStaffRecord staff;
        for (std::size_t i = 0; i < staff.Bytes.size(); ++i)
            staff.Bytes[i] =
                static_cast<std::uint8_t>(static_cast<std::size_t>(writer * 31 + record * 7) + i);
        staffs.StaffItems.push_back(staff);
    }
    staffs.StaffCount = 3;
    return staffs;
}

const bkw::TFoundStaff Found = {0, 1, 2};

std::vector<std::uint8_t> BytesOfWriter(int writer) {
    return bkw::BuildSearchFile(TSearchFileKind::skPlayerSearch, Found, StaffOfWriter(writer));
}

std::set<std::string> TemporaryNamesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const std::string& name : bkwtest::EntryNames(dir))
        if (name == bkw::files::TemporaryName)
            names.insert(name);
    return names;
}

// The bytes at `path`. On Windows a run that has just renamed its file there holds it for an
// instant in a way that lets no reader in (its handle has the right to delete); the read waits.
std::vector<std::uint8_t> BytesAt(const fs::path& path) {
    for (int attempt = 1;; ++attempt) {
        try {
            return bkwtest::ReadFileBytes(path);
        } catch (const std::runtime_error&) {
            if (attempt == 100)
                throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
}

// One run of the writer: agrees to every question, and when it says "saved" notes what the file
// at the name held at that moment.
struct TRun {
    explicit TRun(int writer) : Writer(writer) {}

    int Writer;
    bool Saved = false;
    std::vector<std::uint8_t> HeldWhenSaved;
    std::string Error;

    bool HeldItsBytesWhenSaved() const { return Saved && HeldWhenSaved == BytesOfWriter(Writer); }

    void Write(const std::string& name) {
        const bkw::TcmStaffs staffs = StaffOfWriter(Writer);
        bkw::TSearchFilePrompts prompts;
        prompts.Confirm = [](const std::string&) { return true; };
        prompts.Inform = [&](const std::string&) {
            HeldWhenSaved = BytesAt(bkw::SearchFilePath(name));
        };
        try {
            Saved =
                bkw::WriteSearchFile(TSearchFileKind::skPlayerSearch, name, Found, staffs, prompts);
        } catch (const bkw::TWriteError& error) {
            Error = error.what();
        }
    }
};

class WriteProtocol : public ::testing::TestWithParam<TNewFile> {
protected:
    void SetUp() override {
        fs::create_directory("search");
        Unnamed = GetParam() == TNewFile::UnnamedWhereAvailable &&
                  bkwtest::UnnamedFilesIn(Dir / "search");
    }

    bkwtest::TTempDir Dir;
    bkwtest::TCurrentDir InDir{Dir.Path()};
    bkwtest::TPendingFileSeamsScope Seams{GetParam()};
    bool Unnamed = false; // new files have no name until they are placed
};

// Marks the threads whose writes the seams act on.
thread_local bool SeamsActHere = false;

// Many runs of one name at once, some slowed down in the middle of their writes.
TEST_P(WriteProtocol, ManyRunsOfOneNameAllSaveWholeFilesAndOneOfThemStays) {
    constexpr int Runs = 24;
    Seams.Seams().AfterWrite = [](std::size_t) {
        if (SeamsActHere)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    };
    std::vector<TRun> runs;
    for (int i = 0; i < Runs; ++i)
        runs.emplace_back(i);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < Runs; ++i) {
        threads.emplace_back([&, i] {
            SeamsActHere = i % 3 == 0;
            while (!go)
                std::this_thread::yield();
            runs[static_cast<std::size_t>(i)].Write("c");
        });
    }
    go = true;
    for (std::thread& thread : threads)
        thread.join();

    // Another run may have replaced a run's file by the time it says "saved", but what is at the
    // name is always one run's whole file.
    const auto whole = [&](const std::vector<std::uint8_t>& bytes) {
        for (int i = 0; i < Runs; ++i)
            if (bytes == BytesOfWriter(i))
                return true;
        return false;
    };
    for (const TRun& run : runs) {
        EXPECT_TRUE(run.Saved) << "run " << run.Writer << ": " << run.Error;
        EXPECT_TRUE(whole(run.HeldWhenSaved))
            << "run " << run.Writer << " saw " << run.HeldWhenSaved.size() << " bytes";
    }
    const std::vector<std::uint8_t> stayed = bkwtest::ReadFileBytes("search/c.pls");
    EXPECT_TRUE(whole(stayed)) << stayed.size() << " bytes, none run's file";
    EXPECT_EQ(bkwtest::EntryNames("search"), std::set<std::string>{"c.pls"});
}

// Run A stops just before its file gets the name, holding the folder's lock; run B, writing the
// same name meanwhile, waits for A and writes after it. Without the wait B would be done first and
// A's rename would put A's file over B's.
TEST_P(WriteProtocol, AWriteWaitsForTheRunBeforeItAndPlacesItsFileAfter) {
    bkwtest::WriteFileBytes("search/x.pls", {'o', 'l', 'd'});
    std::mutex mutex;
    std::condition_variable changed;
    bool paused = false;
    bool resume = false;
    Seams.Seams().BeforePlace = [&] {
        if (!SeamsActHere)
            return;
        std::unique_lock lock(mutex);
        paused = true;
        changed.notify_all();
        changed.wait(lock, [&] { return resume; });
    };
    TRun a(1);
    std::thread first([&] {
        SeamsActHere = true;
        a.Write("x");
    });
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return paused; }));
    }
    std::thread resumeA([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        const std::lock_guard lock(mutex);
        resume = true;
        changed.notify_all();
    });
    TRun b(2);
    b.Write("x");
    resumeA.join();
    first.join();

    EXPECT_TRUE(a.Saved) << a.Error;
    EXPECT_TRUE(a.HeldItsBytesWhenSaved());
    EXPECT_TRUE(b.Saved) << b.Error;
    EXPECT_TRUE(b.HeldItsBytesWhenSaved());
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), BytesOfWriter(2));
    EXPECT_EQ(bkwtest::EntryNames("search"), std::set<std::string>{"x.pls"});
}

// The seam syncs the folder for real and notes which folder it was and what the file at the
// name held then.
struct TSync {
    fs::path Folder;
    std::vector<std::uint8_t> AtTheName;
};

TEST_P(WriteProtocol, FolderIsSyncedAfterTheFileHasItsName) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing" : "new file");
        if (existing)
            bkwtest::WriteFileBytes("search/x.pls", {'o', 'l', 'd'});
        std::vector<TSync> syncs;
        Seams.Seams().SyncFolder = [&](const fs::path& folder) {
            syncs.push_back({folder, bkwtest::ReadFileBytes("search/x.pls")});
            return bkw::files::SyncFolder(folder);
        };
        TRun run(3);
        run.Write("x");
        EXPECT_TRUE(run.Saved) << run.Error;
        ASSERT_EQ(syncs.size(), 1u);
        EXPECT_EQ(syncs.front().Folder, fs::path("search"));
        EXPECT_EQ(syncs.front().AtTheName, BytesOfWriter(3));
        fs::remove("search/x.pls");
    }
}

// The syncs in the order they come, each with what the file at the name held then: the file's
// bytes before the name is the file's (else a crash could leave the name on bytes never written),
// the folder after it. A file written in place (here because the folder lets no new file in, as
// the seam says) keeps its entry, so its folder has nothing new to sync.
TEST_P(WriteProtocol, FileIsSyncedBeforeItHasItsNameAndTheFolderAfter) {
    for (const bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "written in place" : "replaced");
        bkwtest::WriteFileBytes("search/x.pls", {'o', 'l', 'd'});
        if (inPlace)
            Seams.Seams().BeforeCreate = [](const fs::path&) {
#ifdef _WIN32
                throw std::system_error(ERROR_ACCESS_DENIED, std::system_category());
#else
                throw std::system_error(EACCES, std::generic_category());
#endif
            };
        std::vector<std::pair<std::string, bool>> syncs; // what, the name held the new bytes
        const auto newBytesAtTheName = [] { return BytesAt("search/x.pls") == BytesOfWriter(7); };
        Seams.Seams().SyncFile = [&](bkw::files::TNativeFile file) {
            syncs.emplace_back("file", !inPlace && newBytesAtTheName());
            bkw::files::FlushFile(file);
        };
        Seams.Seams().SyncFolder = [&](const fs::path& folder) {
            syncs.emplace_back("folder", newBytesAtTheName());
            return bkw::files::SyncFolder(folder);
        };
        TRun run(7);
        run.Write("x");
        EXPECT_TRUE(run.HeldItsBytesWhenSaved()) << run.Error;
        using TSyncs = std::vector<std::pair<std::string, bool>>;
        const TSyncs expected =
            inPlace ? TSyncs{{"file", false}} : TSyncs{{"file", false}, {"folder", true}};
        EXPECT_EQ(syncs, expected);
    }
}

// A folder that cannot be synced: the name may be lost in a crash, so the write is not "saved".
TEST_P(WriteProtocol, FolderThatCannotBeSyncedIsAWriteError) {
    const std::error_code failure = std::make_error_code(std::errc::io_error);
    Seams.Seams().SyncFolder = [&](const fs::path&) { return failure; };
    TRun run(4);
    run.Write("x");
    EXPECT_FALSE(run.Saved);
    EXPECT_TRUE(run.HeldWhenSaved.empty());
    EXPECT_EQ(run.Error, "Cannot write file " + bkw::Quoted(bkw::SearchFilePath("x")) + ": " +
                             bkw::ErrorText(failure) + ".");
}

// --- Killed at the worst moment: its file complete, just before it gets the name ------------

constexpr const char* KillDirVariable = "BKW_TEST_KILL_DIR";

#ifdef _WIN32
constexpr int KilledExitCode = 9;
[[noreturn]] void KillThisProcess() {
    TerminateProcess(GetCurrentProcess(), KilledExitCode);
    std::abort();
}
void SetVariable(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str());
}
void UnsetVariable(const char* name) {
    _putenv_s(name, "");
}
#else
[[noreturn]] void KillThisProcess() {
    std::raise(SIGKILL);
    std::abort();
}
void SetVariable(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}
void UnsetVariable(const char* name) {
    unsetenv(name);
}
#endif

// The death test's child: a Windows child runs the test afresh, so the folder comes through the
// environment.
[[noreturn]] void WriteAndGetKilledBeforeThePlace(TNewFile mode) {
    fs::current_path(bkwtest::Utf8Path(std::getenv(KillDirVariable)));
    bkwtest::TPendingFileSeamsScope seams(mode);
    seams.Seams().BeforePlace = [] { KillThisProcess(); };
    TRun run(5);
    run.Write("x");
    std::_Exit(0);
}

TEST_P(WriteProtocol, KilledRunLeavesAtMostAFileThatTheNextWriteRemoves) {
    for (const bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "replacing" : "new file");
        const std::vector<std::uint8_t> old = {'o', 'l', 'd'};
        if (existing)
            bkwtest::WriteFileBytes("search/x.pls", old);
        // A Windows child runs this test afresh up to here: it must not set its own folder.
        if (std::getenv(KillDirVariable) == nullptr)
            SetVariable(KillDirVariable, bkw::files::PathText(Dir.Path()));

#ifdef _WIN32
        BKW_EXPECT_EXIT(WriteAndGetKilledBeforeThePlace(GetParam()),
                        ::testing::ExitedWithCode(KilledExitCode), "");
#else
        BKW_EXPECT_EXIT(WriteAndGetKilledBeforeThePlace(GetParam()),
                        ::testing::KilledBySignal(SIGKILL), "");
#endif

        std::set<std::string> left = bkwtest::EntryNames("search");
        if (existing) {
            EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), old);
            EXPECT_EQ(left.erase("x.pls"), 1u);
        }
        EXPECT_EQ(left.size(), Unnamed ? 0u : 1u);
        EXPECT_EQ(TemporaryNamesIn("search"), left);

        TRun next(6);
        next.Write("x");
        EXPECT_TRUE(next.Saved) << next.Error;
        EXPECT_EQ(bkwtest::EntryNames("search"), std::set<std::string>{"x.pls"});
        EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), BytesOfWriter(6));
        fs::remove("search/x.pls");
    }
    UnsetVariable(KillDirVariable);
}

INSTANTIATE_TEST_SUITE_P(NewFiles, WriteProtocol, ::testing::ValuesIn(bkwtest::BothNewFileModes),
                         [](const auto& test) {
                             return test.param == TNewFile::NamedOnly ? "NamedOnly"
                                                                      : "UnnamedWhereAvailable";
                         });

} // namespace
