// A search-file write that fails at any byte, or is killed, leaves an existing file with its old
// bytes and no success message; no temporary file behind when it fails, and none a kill can
// leave where the file is unnamed while it is written.
#include "KilledWrite_posix.h"
#include "PendingFileSeams.h"
#include "SaveGameBuilder.h"
#include "files/bkwFileCalls.h"
#include "savegame/bkwCommon.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Lowers the soft file-size limit for the scope and ignores SIGXFSZ, so that a write past the
// limit fails with EFBIG instead of ending the process. Both are restored on exit.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &FSaved), 0);
        FPreviousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = FSaved;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    ~TFileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &FSaved);
        std::signal(SIGXFSZ, FPreviousHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
    rlimit FSaved{};
    void (*FPreviousHandler)(int) = SIG_DFL;
};

// Staff records whose identity bytes differ from record to record.
bkw::TcmStaffs NumberedStaff(int count) {
    bkwtest::TSaveGameBuilder game;
    for (int i = 0; i < count; ++i) {
        bkw::TStaffRecord record;
        for (std::size_t b = 0; b < record.Bytes.size(); ++b)
            record.Bytes[b] = static_cast<std::uint8_t>(static_cast<std::size_t>(i) * 7 + b);
        game.Staff.push_back(record);
    }
    return game.Tables().Staffs;
}

std::vector<std::string> FileNamesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

struct TPriorFile {
    const char* Name;
    bool Exists;
};

void PrintTo(const TPriorFile& prior, std::ostream* out) {
    *out << prior.Name;
}

constexpr TPriorFile PriorFiles[] = {{"Existing", true}, {"None", false}};

using bkwtest::TNewFile;

// The target, the staff behind it and the bytes of an existing file, in a fresh directory.
class SearchFileFault : public ::testing::Test {
protected:
    bkwtest::TTempDir Dir;
    const std::vector<std::uint8_t> OldBytes = std::vector<std::uint8_t>(40, 0x5A);
    const bkw::TcmStaffs Staffs = NumberedStaff(25);
    std::vector<std::string> Messages;

    void SetUp() override { fs::create_directory(Dir / "search"); }

    fs::path Target() const { return Dir / "search" / "sweep.pls"; }

    // Writes `found` as the search file "sweep", agreeing to replace; true when it succeeded.
    bool Write(const bkw::TFoundStaff& found) {
        bkwtest::TCurrentDir inDir(Dir.Path());
        bkw::TSearchFilePrompts prompts;
        prompts.Confirm = [](const std::string&) { return true; };
        prompts.Inform = [this](const std::string& message) { Messages.push_back(message); };
        try {
            return bkw::WriteSearchFile(bkw::TSearchFileKind::skShortList, "sweep", found, Staffs,
                                        prompts);
        } catch (const bkw::TWriteError&) {
            return false;
        }
    }
};

class SearchFileWriteFailure
    : public SearchFileFault,
      public ::testing::WithParamInterface<std::tuple<TNewFile, TPriorFile>> {
protected:
    bkwtest::TPendingFileSeamsScope Seams{std::get<0>(GetParam())};
    const TPriorFile& Prior() const { return std::get<1>(GetParam()); }
    const bkw::TFoundStaff Found = {0, 3, 4, 9, 10, 11, 12, 17, 18, 19, 20, 21, 24};

    // Writes the search file with the file-size limit at `limit` bytes; true when it succeeded.
    bool WriteUnderLimit(rlim_t limit) {
        TFileSizeLimit fileSizeLimit(limit);
        return Write(Found);
    }
};

// Every hundred bytes, plus the two limits around the exact file size.
std::vector<rlim_t> FailurePoints(std::size_t fileSize) {
    std::vector<rlim_t> limits;
    for (rlim_t limit = 0; limit <= fileSize + 100; limit += 100)
        limits.push_back(limit);
    limits.push_back(fileSize - 1);
    limits.push_back(fileSize);
    return limits;
}

TEST_P(SearchFileWriteFailure, KeepsOldBytesAtEveryFailurePoint) {
    const std::vector<std::uint8_t> newBytes =
        bkw::BuildSearchFile(bkw::TSearchFileKind::skShortList, Found, Staffs);
    ASSERT_EQ(newBytes.size(), bkw::SearchFileSize(Found.size()));

    for (const rlim_t limit : FailurePoints(newBytes.size())) {
        SCOPED_TRACE("file-size limit " + std::to_string(limit));
        fs::remove(Target());
        if (Prior().Exists)
            bkwtest::WriteFileBytes(Target(), OldBytes);
        Messages.clear();

        const bool written = WriteUnderLimit(limit);

        const bool fits = limit >= newBytes.size();
        EXPECT_EQ(written, fits);
        EXPECT_EQ(FileNamesIn(Dir / "search"),
                  (fits || Prior().Exists ? std::vector<std::string>{"sweep.pls"}
                                          : std::vector<std::string>{}));
        if (fits) {
            EXPECT_EQ(bkwtest::ReadFileBytes(Target()), newBytes);
            EXPECT_EQ(Messages.size(), 1u);
        } else {
            if (Prior().Exists) {
                EXPECT_EQ(bkwtest::ReadFileBytes(Target()), OldBytes);
            }
            EXPECT_TRUE(Messages.empty());
        }
    }
}

std::string ModeName(TNewFile mode) {
    return mode == TNewFile::NamedOnly ? "NamedOnly" : "Unnamed";
}

INSTANTIATE_TEST_SUITE_P(PriorFile, SearchFileWriteFailure,
                         ::testing::Combine(::testing::ValuesIn(bkwtest::BothNewFileModes),
                                            ::testing::ValuesIn(PriorFiles)),
                         [](const auto& test) {
                             return ModeName(std::get<0>(test.param)) + "_" +
                                    std::get<1>(test.param).Name;
                         });

// --- Killed while writing ------------------------------------------------------------------

struct TKill {
    const char* Name;
    int Signal;
    // Sent by the kernel at the file-size limit, with no seam: the kill of a real run.
    bool AtFileSizeLimit = false;
};

void PrintTo(const TKill& kill, std::ostream* out) {
    *out << kill.Name;
}

class SearchFileWriteKilled
    : public SearchFileFault,
      public ::testing::WithParamInterface<std::tuple<TNewFile, TPriorFile, TKill>> {
protected:
    TNewFile Mode() const { return std::get<0>(GetParam()); }
    const TPriorFile& Prior() const { return std::get<1>(GetParam()); }
    const TKill& Kill() const { return std::get<2>(GetParam()); }

    // Several blocks of bytes, so that the kill comes after the first and before the last.
    static bkw::TFoundStaff ManyEntries() {
        bkw::TFoundStaff found;
        for (int i = 0; i < 60000; ++i)
            found.push_back(i % 25);
        return found;
    }

    // Runs the write in a child process, killed once its first block of bytes reached the file,
    // or by the kernel at the file-size limit. Returns the signal that ended the child, or -1.
    int WriteAndKill() {
        if (Kill().AtFileSizeLimit)
            return WriteUntilTheFileSizeLimit();
        return bkwtest::KillAfterFirstBlock(Mode(), Kill().Signal,
                                            [this] { Write(ManyEntries()); });
    }

    int WriteUntilTheFileSizeLimit() {
        const pid_t child = fork();
        if (child == 0) {
            bkwtest::TPendingFileSeamsScope seams(Mode());
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 3 << 19; // one and a half blocks
            if (setrlimit(RLIMIT_FSIZE, &limit) == 0)
                Write(ManyEntries());
            _exit(0); // the signal did not come
        }
        int status = 0;
        if (child <= 0 || waitpid(child, &status, 0) != child)
            return -1;
        return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
    }
};

TEST_P(SearchFileWriteKilled, LeavesOnlyTheDocumentedTemporaryFileAndTheNextWriteRemovesIt) {
    const bool unnamed =
        Mode() == TNewFile::UnnamedWhereAvailable && bkwtest::UnnamedFilesIn(Dir / "search");
    if (Mode() == TNewFile::UnnamedWhereAvailable && !unnamed)
        GTEST_SKIP() << "this file system has no unnamed files";
    if (Prior().Exists)
        bkwtest::WriteFileBytes(Target(), OldBytes);

    ASSERT_EQ(WriteAndKill(), Kill().Signal);

    std::set<std::string> left = bkwtest::EntryNames(Dir / "search");
    if (Prior().Exists) {
        EXPECT_EQ(bkwtest::ReadFileBytes(Target()), OldBytes);
        EXPECT_EQ(left.erase("sweep.pls"), 1u);
    }
    if (unnamed) {
        EXPECT_TRUE(left.empty()) << *left.begin();
    } else {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_EQ(*left.begin(), bkw::files::TemporaryName);
    }

    // The next write of the name clears what the kill left.
    const bkw::TFoundStaff found = {1, 2, 3};
    ASSERT_TRUE(Write(found));
    EXPECT_EQ(bkwtest::EntryNames(Dir / "search"), std::set<std::string>{"sweep.pls"});
    EXPECT_EQ(bkwtest::ReadFileBytes(Target()),
              bkw::BuildSearchFile(bkw::TSearchFileKind::skShortList, found, Staffs));
}

INSTANTIATE_TEST_SUITE_P(Kills, SearchFileWriteKilled,
                         ::testing::Combine(::testing::ValuesIn(bkwtest::BothNewFileModes),
                                            ::testing::ValuesIn(PriorFiles),
                                            ::testing::Values(TKill{"SIGKILL", SIGKILL},
                                                              TKill{"SIGTERM", SIGTERM},
                                                              TKill{"SIGXFSZ", SIGXFSZ, true})),
                         [](const auto& test) {
                             return ModeName(std::get<0>(test.param)) + "_" +
                                    std::get<1>(test.param).Name + "_" +
                                    std::get<2>(test.param).Name;
                         });

} // namespace
