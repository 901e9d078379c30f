#include "searchfile/bkwSearchFile.h"

#include "TwoPlayers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifdef __linux__
#include <csignal>
#include <sys/resource.h>
#endif
#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using bkw::TSearchFileKind;

const std::vector<std::uint8_t> OldBytes = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Records every question and message; answers each question with `Answer`.
struct TRecordingDialogs {
    bool Answer = false;
    std::vector<std::string> Questions;
    std::vector<std::string> Messages;

    bkw::TSearchFileDialogs Seam() {
        return {[this](const std::string& question) {
                    Questions.push_back(question);
                    return Answer;
                },
                [this](const std::string& message) { Messages.push_back(message); }};
    }
};

class WriteSearchFile : public testing::Test {
protected:
    bkwtest::TTempDir Dir;
    bkwtest::TCurrentDir InDir{Dir.Path()};
    TRecordingDialogs Dialogs;
    const bkw::TcmStaffs Staffs = bkwtest::TwoPlayerStaffs();

    void SetUp() override { fs::create_directory("search"); }

    bool Write(const std::string& name, TSearchFileKind kind = TSearchFileKind::skPlayerSearch) {
        return bkw::WriteSearchFile(kind, name, bkwtest::TwoPlayersFound, Staffs, Dialogs.Seam());
    }

    // The message of the TWriteError that writing raised, or nullopt when it returned.
    std::optional<std::string> WriteError(const std::string& name) {
        try {
            Write(name);
        } catch (const bkw::TWriteError& error) {
            return std::string(error.what());
        }
        return std::nullopt;
    }

    void ExpectNoDialogs() const {
        EXPECT_TRUE(Dialogs.Questions.empty());
        EXPECT_TRUE(Dialogs.Messages.empty());
    }
};

TEST_F(WriteSearchFile, WritesTheFileAndReportsThePlayerCount) {
    EXPECT_TRUE(Write("x"));
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), bkwtest::ExpectedTwoPlayers());
    EXPECT_TRUE(Dialogs.Questions.empty());
    EXPECT_EQ(Dialogs.Messages,
              std::vector<std::string>{"Brackwell x.pls saved.2 player(s) found."});
    EXPECT_EQ(Listing("search"), std::set<std::string>{"x.pls"});
}

TEST_F(WriteSearchFile, EmptyNameWritesOnlyTheExtension) {
    EXPECT_TRUE(Write(""));
    EXPECT_EQ(Listing("search"), std::set<std::string>{".pls"});
    EXPECT_EQ(bkwtest::ReadFileBytes("search/.pls"), bkwtest::ExpectedTwoPlayers());
    EXPECT_EQ(Dialogs.Messages,
              std::vector<std::string>{"Brackwell .pls saved.2 player(s) found."});
}

TEST_F(WriteSearchFile, DeclinedOverwriteLeavesTheOldFileAndSaysNothingMore) {
    bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    Dialogs.Answer = false;
    EXPECT_FALSE(Write("x"));
    EXPECT_EQ(Dialogs.Questions, std::vector<std::string>{"Brackwell x.pls exists. Overwrite?"});
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), OldBytes);
    EXPECT_EQ(Listing("search"), std::set<std::string>{"x.pls"});
}

TEST_F(WriteSearchFile, AcceptedOverwriteReplacesTheFile) {
    bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    Dialogs.Answer = true;
    EXPECT_TRUE(Write("x", TSearchFileKind::skShortList));
    EXPECT_EQ(Dialogs.Questions, std::vector<std::string>{"Brackwell x.pls exists. Overwrite?"});
    EXPECT_EQ(Dialogs.Messages,
              std::vector<std::string>{"Brackwell x.pls saved.2 player(s) found."});
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), bkwtest::ExpectedTwoPlayersShortList());
    EXPECT_EQ(Listing("search"), std::set<std::string>{"x.pls"});
}

TEST_F(WriteSearchFile, MissingSearchDirectoryIsAnErrorNamingThePath) {
    fs::remove("search");
    const std::optional<std::string> error = WriteError("x");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(bkw::SearchFilePath("x").string()), std::string::npos) << *error;
    EXPECT_TRUE(Listing(".").empty());
    ExpectNoDialogs();
}

// "search/a" exists, so a name with a separator would otherwise land in it.
TEST_F(WriteSearchFile, RefusesNamesThatAreNotPlainFileNames) {
    fs::create_directory("search/a");
    for (const std::string& name : {std::string("a/b"), std::string("a\\b"), std::string("."),
                                    std::string(".."), std::string("a\0b", 3)}) {
        SCOPED_TRACE("name \"" + name + "\"");
        EXPECT_TRUE(WriteError(name).has_value());
        EXPECT_EQ(Listing("search"), std::set<std::string>{"a"});
        EXPECT_TRUE(Listing("search/a").empty());
    }
    ExpectNoDialogs();
}

#ifdef __linux__
// Caps the size of files this process writes; writes past the cap fail with EFBIG.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes) {
        FHandler = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &FPrevious) != 0)
            return;
        rlimit limit = FPrevious;
        limit.rlim_cur = bytes;
        FActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() {
        if (FActive)
            setrlimit(RLIMIT_FSIZE, &FPrevious);
        std::signal(SIGXFSZ, FHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active() const { return FActive; }

private:
    rlimit FPrevious{};
    void (*FHandler)(int) = SIG_DFL;
    bool FActive = false;
};
#endif

TEST_F(WriteSearchFile, WriteFailingPartWayKeepsTheOldFile) {
#ifdef __linux__
    constexpr rlim_t Limit = 300;
    ASSERT_LT(OldBytes.size(), Limit);
    ASSERT_GT(bkwtest::ExpectedTwoPlayers().size(), Limit);
    for (const bool hadOldFile : {true, false}) {
        SCOPED_TRACE(hadOldFile ? "over an existing file" : "new file");
        if (hadOldFile)
            bkwtest::WriteFileBytes("search/x.pls", OldBytes);
        Dialogs.Answer = true;
        std::optional<std::string> error;
        {
            const TFileSizeLimit limit(Limit);
            ASSERT_TRUE(limit.Active());
            error = WriteError("x");
        }
        EXPECT_TRUE(error.has_value());
        EXPECT_TRUE(Dialogs.Messages.empty());
        if (hadOldFile) {
            EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), OldBytes);
            EXPECT_EQ(Listing("search"), std::set<std::string>{"x.pls"});
            fs::remove("search/x.pls");
        } else {
            EXPECT_TRUE(Listing("search").empty());
        }
    }
#else
    GTEST_SKIP() << "needs RLIMIT_FSIZE";
#endif
}

TEST_F(WriteSearchFile, ReadOnlySearchDirectoryIsAnError) {
#ifndef _WIN32
    if (geteuid() == 0)
        GTEST_SKIP() << "root ignores directory permissions";
    bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    fs::permissions("search", fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    Dialogs.Answer = true;
    const std::optional<std::string> error = WriteError("x");
    fs::permissions("search", fs::perms::owner_write, fs::perm_options::add);

    EXPECT_TRUE(error.has_value());
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), OldBytes);
    EXPECT_EQ(Listing("search"), std::set<std::string>{"x.pls"});
#else
    GTEST_SKIP() << "needs POSIX directory permissions";
#endif
}

} // namespace
