// A search-file write that fails at any byte leaves an existing file with its old bytes, no
// temporary file behind and no success message.
#include "SaveGameBuilder.h"
#include "searchfile/bkwSearchFile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <sys/resource.h>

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
            record.Bytes[b] = static_cast<std::uint8_t>(i * 7 + b);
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

class SearchFileWriteFailure : public ::testing::TestWithParam<TPriorFile> {
protected:
    bkwtest::TTempDir Dir;
    const std::vector<std::uint8_t> OldBytes = std::vector<std::uint8_t>(40, 0x5A);
    const bkw::TcmStaffs Staffs = NumberedStaff(25);
    const bkw::TFoundStaff Found = {0, 3, 4, 9, 10, 11, 12, 17, 18, 19, 20, 21, 24};
    std::vector<std::string> Messages;

    void SetUp() override { fs::create_directory(Dir / "search"); }

    fs::path Target() const { return Dir / "search" / "sweep.pls"; }

    // Writes the search file with the file-size limit at `limit` bytes; true when it succeeded.
    bool WriteUnderLimit(rlim_t limit) {
        bkwtest::TCurrentDir inDir(Dir.Path());
        bkw::TSearchFileDialogs dialogs;
        dialogs.Confirm = [](const std::string&) { return true; };
        dialogs.Inform = [this](const std::string& message) { Messages.push_back(message); };
        TFileSizeLimit fileSizeLimit(limit);
        try {
            return bkw::WriteSearchFile(bkw::TSearchFileKind::skShortList, "sweep", Found, Staffs,
                                        dialogs);
        } catch (const bkw::TWriteError&) {
            return false;
        }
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
        if (GetParam().Exists)
            bkwtest::WriteFileBytes(Target(), OldBytes);
        Messages.clear();

        const bool written = WriteUnderLimit(limit);

        const bool fits = limit >= newBytes.size();
        EXPECT_EQ(written, fits);
        EXPECT_EQ(FileNamesIn(Dir / "search"),
                  (fits || GetParam().Exists ? std::vector<std::string>{"sweep.pls"}
                                             : std::vector<std::string>{}));
        if (fits) {
            EXPECT_EQ(bkwtest::ReadFileBytes(Target()), newBytes);
            EXPECT_EQ(Messages.size(), 1u);
        } else {
            if (GetParam().Exists) {
                EXPECT_EQ(bkwtest::ReadFileBytes(Target()), OldBytes);
            }
            EXPECT_TRUE(Messages.empty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(PriorFile, SearchFileWriteFailure,
                         ::testing::Values(TPriorFile{"Existing", true}, TPriorFile{"None", false}),
                         [](const auto& info) { return std::string(info.param.Name); });

} // namespace
