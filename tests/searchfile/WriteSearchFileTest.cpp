#include "searchfile/bkwSearchFile.h"

#include "ChildExit.h"
#include "PendingFileSeams.h"
#include "TwoPlayers.h"
#include "savegame/bkwCommon.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <tuple>
#include <vector>

#ifdef __linux__
#include <csignal>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/sysmacros.h>
#endif
#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using bkw::TSearchFileKind;
using bkwtest::EntryNames;
using bkwtest::TNewFile;

// Eight bytes, short enough to fit under the 300 byte cap used further down, so the same content
// can be set up in the tests that limit file size.
const std::vector<std::uint8_t> OldBytes = {'o', 'l', 'd', ' ', 'f', 'i', 'l', 'e'};

// Looks at one level only and throws when `dir` cannot be opened. The iterator skips "." and "..",
// so an empty folder gives an empty set.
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

    // Both callbacks capture `this`, so the recorder must outlive the prompts it hands out. Answer
    // is read when the question comes, not when the seam is made.
    bkw::TSearchFilePrompts Seam() {
        return {[this](const std::string& question) {
                    Questions.push_back(question);
                    return Answer;
                },
                [this](const std::string& message) { Messages.push_back(message); }};
    }
};

fs::path MadeFolder(const fs::path& path) {
    fs::create_directory(path);
    return path;
}

class WriteSearchFile : public testing::Test {
protected:
    bkwtest::TTempDir Dir;
    // The working folder lies one below the test's own, so that a path resolved from the wrong
    // folder ("../outside" from here rather than from search/) still lands inside the test's.
    const fs::path Work = MadeFolder(Dir / "work");
    bkwtest::TCurrentDir InDir{Work};
    TRecordingDialogs Dialogs;
    const bkw::TcmStaffs Staffs = bkwtest::TwoPlayerStaffs();

    void SetUp() override {
        fs::create_directory("search");
#ifndef _WIN32
        // Open to the user the tests become, whatever the umask.
        fs::permissions(Dir.Path(), static_cast<fs::perms>(0755));
        fs::permissions(Work, static_cast<fs::perms>(0755));
#endif
    }

    // Lets a TWriteError through, which fails the test that called it. Tests that expect an error
    // go through WriteError instead.
    bool Write(const fs::path& name, TSearchFileKind kind = TSearchFileKind::skPlayerSearch) {
        return bkw::WriteSearchFile(kind, name, bkwtest::TwoPlayersFound, Staffs, Dialogs.Seam());
    }

    // The message of the TWriteError that writing raised, or nullopt when it returned.
    std::optional<std::string> WriteError(const fs::path& name) {
        try {
            // The bool is dropped, so a declined overwrite gives nullopt just as a finished write
            // does. Use Write where the two must be told apart.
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
    // Comparing the whole vector checks the text and also that there was exactly one message.
    EXPECT_EQ(Dialogs.Messages,
              std::vector<std::string>{"Brackwell x.pls saved.2 player(s) found."});
    EXPECT_EQ(Listing("search"), std::set<std::string>{"x.pls"});
}

// The extension is added to the empty name like to any other, so "" becomes ".pls" and is not
// refused.
TEST_F(WriteSearchFile, EmptyNameWritesOnlyTheExtension) {
    EXPECT_TRUE(Write(""));
    EXPECT_EQ(Listing("search"), std::set<std::string>{".pls"});
    EXPECT_EQ(bkwtest::ReadFileBytes("search/.pls"), bkwtest::ExpectedTwoPlayers());
    EXPECT_EQ(Dialogs.Messages,
              std::vector<std::string>{"Brackwell .pls saved.2 player(s) found."});
}

TEST_F(WriteSearchFile, DeclinedOverwriteLeavesTheOldFileAndSaysNothingMore) {
    bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    // False is already the default; it is spelled out because the refusal is what this test is
    // about.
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
    // The other kind is used here so that the bytes show the kind reaching the output: the
    // expected content differs from that of a player search, while the extension and the message
    // stay the same.
    EXPECT_TRUE(Write("x", TSearchFileKind::skShortList));
    EXPECT_EQ(Dialogs.Questions, std::vector<std::string>{"Brackwell x.pls exists. Overwrite?"});
    EXPECT_EQ(Dialogs.Messages,
              std::vector<std::string>{"Brackwell x.pls saved.2 player(s) found."});
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), bkwtest::ExpectedTwoPlayersShortList());
    EXPECT_EQ(Listing("search"), std::set<std::string>{"x.pls"});
}

TEST_F(WriteSearchFile, MissingSearchDirectoryIsAnErrorNamingThePath) {
    // Works because the folder is still empty; fs::remove does not delete a folder with entries.
    fs::remove("search");
    const std::optional<std::string> error = WriteError("x");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find(bkw::SearchFilePath("x").string()), std::string::npos) << *error;
    // The working directory must stay empty: the writer neither makes the missing folder nor drops
    // a file beside it.
    EXPECT_TRUE(Listing(".").empty());
    ExpectNoDialogs();
}

// "search/a" exists, so a name with a separator would otherwise land in it.
TEST_F(WriteSearchFile, RefusesNamesThatAreNotPlainFileNames) {
    fs::create_directory("search/a");
    // The explicit length 3 keeps the embedded zero byte. Without it the string would end there
    // and become "a", which is a plain name.
    for (const std::string& name :
         {std::string("a/b"), std::string("a\\b"), std::string("a\0b", 3), std::string("/")}) {
        // Tells which name failed, since the same checks run for four names. A failing ASSERT
        // below leaves the whole test, so the names after it are not tried.
        SCOPED_TRACE("name \"" + name + "\"");
        const std::optional<std::string> error = WriteError(name);
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find("is not a plain file name"), std::string::npos) << *error;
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
        // By default SIGXFSZ ends the process when a write passes the limit. Ignoring it lets the
        // write call return an error that the code under test can handle.
        FHandler = std::signal(SIGXFSZ, SIG_IGN);
        // On failure FActive stays false, so the destructor leaves the limit alone but still puts
        // the signal handler back.
        if (getrlimit(RLIMIT_FSIZE, &FPrevious) != 0)
            return;
        rlimit limit = FPrevious;
        // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the
        // soft one again without privileges.
        limit.rlim_cur = bytes;
        FActive = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit() {
        if (FActive)
            setrlimit(RLIMIT_FSIZE, &FPrevious);
        std::signal(SIGXFSZ, FHandler);
    }
    // A copy would restore the limit and the handler a second time, perhaps while the first object
    // still relies on them.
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

TEST_F(WriteSearchFile, FolderAtThePathIsAnErrorWithoutAQuestion) {
    fs::create_directory("search/x.pls");
    const std::optional<std::string> error = WriteError("x");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("it is a folder, not a file"), std::string::npos) << *error;
    // The folder is found before the user is asked, as agreeing to an overwrite could not help.
    ExpectNoDialogs();
    EXPECT_TRUE(fs::is_directory("search/x.pls"));
    EXPECT_TRUE(fs::is_empty("search/x.pls"));
    EXPECT_EQ(Listing("search"), std::set<std::string>{"x.pls"});
}

TEST_F(WriteSearchFile, PlainFileNamedSearchIsNotADirectory) {
    fs::remove("search");
    bkwtest::WriteFileBytes("search", OldBytes);
    const std::optional<std::string> error = WriteError("x");
    ASSERT_TRUE(error.has_value());
    EXPECT_NE(error->find("\"search\" in "), std::string::npos) << *error;
    EXPECT_NE(error->find(" is not a directory"), std::string::npos) << *error;
    // The path does exist, just not as a folder, so the error must not read like the one for a
    // missing folder.
    EXPECT_EQ(error->find("does not exist"), std::string::npos) << *error;
    ExpectNoDialogs();
    EXPECT_EQ(bkwtest::ReadFileBytes("search"), OldBytes);
}

// A current folder removed while the program runs in it: the message says so, rather than naming
// an empty folder. Windows keeps a process's current folder from being removed.
TEST_F(WriteSearchFile, DeletedCurrentFolderIsNamedAsSuch) {
    const bkwtest::TCurrentDir inGone(MadeFolder(Dir / "gone"));
    std::error_code removed;
    fs::remove(Dir / "gone", removed);
    if (removed)
        GTEST_SKIP() << "the system keeps the current folder: " << removed.message();
    EXPECT_EQ(WriteError("x"), "Cannot create file " + std::string("\"search") +
                                   static_cast<char>(fs::path::preferred_separator) +
                                   "x.pls\": the current folder has been deleted.");
    ExpectNoDialogs();
}

// The paths in the messages have the platform's separators: "search\x.pls" and "C:\..." on
// Windows.
struct TSaveErrorCase {
    const char* Label;
    std::function<void()> Make; // in the working folder, which holds an empty "search"
    std::string Reason;         // after "Cannot create file "search<separator>x.pls": "; the
                                // current folder's path in quotes replaces "<here>"
};

void PrintTo(const TSaveErrorCase& c, std::ostream* out) {
    *out << c.Label;
}

class SaveErrorPath : public WriteSearchFile, public testing::WithParamInterface<TSaveErrorCase> {};

TEST_P(SaveErrorPath, HasThePlatformsSeparators) {
    GetParam().Make();
    const std::string separator(1, static_cast<char>(fs::path::preferred_separator));
    const std::string other = separator == "/" ? "\\" : "/";
    const std::string here = "\"" + bkw::files::PathText(Work) + "\"";
    std::string reason = GetParam().Reason;
    if (const std::size_t at = reason.find("<here>"); at != std::string::npos)
        reason.replace(at, 6, here);

    const std::optional<std::string> error = WriteError("x");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, "Cannot create file \"search" + separator + "x.pls\": " + reason);
    EXPECT_EQ(error->find(other), std::string::npos) << *error;
}

INSTANTIATE_TEST_SUITE_P(
    Messages, SaveErrorPath,
    testing::Values(TSaveErrorCase{"MissingSearchFolder", [] { fs::remove("search"); },
                                   "the directory \"search\" does not exist in <here>."},
                    TSaveErrorCase{"FileNamedSearch",
                                   [] {
                                       fs::remove("search");
                                       bkwtest::WriteFileBytes("search", OldBytes);
                                   },
                                   "\"search\" in <here> is not a directory."},
                    TSaveErrorCase{"FolderAtThePath", [] { fs::create_directory("search/x.pls"); },
                                   "it is a folder, not a file."}),
    [](const auto& test) { return std::string(test.param.Label); });

// --- Each way of making the new file --------------------------------------------------------

// Runs a table of cases once with each way of making the new file.
template <typename TCase>
class EachNewFile : public WriteSearchFile,
                    public testing::WithParamInterface<std::tuple<TNewFile, TCase>> {
protected:
    // Built after the base fixture's members and destroyed before them, so the chosen mode holds
    // from before SetUp until after TearDown.
    bkwtest::TPendingFileSeamsScope Seams{std::get<0>(this->GetParam())};

    // Static so that a lambda without captures can call it, as the BeforePlace hook in
    // EntryAppearing does. It is valid only while a parameterized test is running.
    static const TCase& Case() { return std::get<1>(EachNewFile::GetParam()); }
};

// Builds every pair of mode and case, so a table of two cases gives two tests per mode. ValuesIn
// copies the values, so callers may pass a temporary vector.
template <typename TCase> auto EachNewFileWith(const std::vector<TCase>& cases) {
    return testing::Combine(testing::ValuesIn(bkwtest::BothNewFileModes), testing::ValuesIn(cases));
}

// Gives names such as "NamedOnly_Dot". The test framework accepts only letters, digits and
// underscores and wants unique names, so every Label has to keep to that within its table.
template <typename TParam> std::string CaseName(const testing::TestParamInfo<TParam>& info) {
    const TNewFile mode = std::get<0>(info.param);
    return std::string(mode == TNewFile::NamedOnly ? "NamedOnly_" : "Unnamed_") +
           std::get<1>(info.param).Label;
}

// `name` is UTF-8 text, or on POSIX any bytes.
struct TNameCase {
    const char* Label;
    std::string Name;
};

// The test framework finds this by its name and argument type and then prints the label in place
// of the raw bytes of the struct.
void PrintTo(const TNameCase& c, std::ostream* out) {
    *out << c.Label;
}

class NameWritten : public EachNewFile<TNameCase> {};

TEST_P(NameWritten, UnderExactlyThatNamePlusPls) {
    const std::string& name = Case().Name;
    // ASSERT rather than EXPECT, because the file read below exists only after a successful write.
    ASSERT_TRUE(Write(bkwtest::Utf8Path(name)));
    EXPECT_EQ(EntryNames("search"), std::set<std::string>{name + ".pls"});
    EXPECT_EQ(bkwtest::ReadFileBytes(fs::path("search") / bkwtest::Utf8Path(name + ".pls")),
              bkwtest::ExpectedTwoPlayers());
    EXPECT_TRUE(Dialogs.Questions.empty());
    EXPECT_EQ(Dialogs.Messages,
              std::vector<std::string>{"Brackwell " + name + ".pls saved.2 player(s) found."});
}

std::vector<TNameCase> WrittenNames() {
    std::vector<TNameCase> names = {
        // The path always ends in ".pls": "search/..pls" is a file inside search.
        {"Dot", "."},
        {"DotDot", ".."},
        {"Cyrillic", "\u0418\u0432\u0430\u043d \u041f\u0435\u0442\u0440\u043e\u0432"},
        {"AccentedLatin", "\u00d1and\u00fa \u00e9\u00e8"},
        {"CJK", "\u9009\u624b\u540d\u5355"},
    };
#ifndef _WIN32
    // Up to 255 bytes with ".pls"; the temporary name must fit wherever the target does.
    names.push_back({"Long235", std::string(235, 'n')});
    names.push_back({"Long236", std::string(236, 'n')});
    // 251 bytes plus the 4 of ".pls" make 255, the longest name that is still accepted.
    names.push_back({"Long251", std::string(251, 'n')});
    std::string longUtf8;
    for (int i = 0; i < 83; ++i)
        longUtf8 += "\u9009";
    // Each of the 83 characters takes 3 bytes, which makes 249. With "ab" that is 251, and with
    // ".pls" again exactly 255, counted in bytes and not in characters.
    names.push_back({"Long251Utf8", longUtf8 + "ab"});
    // Bytes that are not UTF-8 stay the bytes they are.
    names.push_back({"NotUtf8", "\xff\xfe"});
    // What only Windows refuses is a plain name here.
    names.insert(names.end(), {{"LessGreater", "a<b>c"},
                               {"Quote", "a\"b"},
                               {"Bar", "a|b"},
                               {"QuestionStar", "a?b*"},
                               {"Colon", "a:b"},
                               {"Tab", "tab\tname"},
                               {"Con", "con"},
                               {"NulDotX", "NUL.x"},
                               {"Com1", "com1"},
                               {"Lpt9", "LPT9"}});
#endif
    return names;
}

INSTANTIATE_TEST_SUITE_P(Names, NameWritten, EachNewFileWith(WrittenNames()),
                         CaseName<NameWritten::ParamType>);

#ifndef _WIN32
// Its one case has 252 bytes, which ".pls" brings to 256, one more than the longest name that can
// be written.
class NameTooLong : public EachNewFile<TNameCase> {};

TEST_P(NameTooLong, IsTheSystemsErrorAndLeavesNothing) {
    const std::optional<std::string> error = WriteError(Case().Name);
    ASSERT_TRUE(error.has_value());
    // The wording is the system's own, which shows that the writer passes the reason on and has no
    // length check with a text of its own.
    EXPECT_NE(error->find("File name too long"), std::string::npos) << *error;
    EXPECT_TRUE(EntryNames("search").empty());
    ExpectNoDialogs();
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameTooLong, EachNewFileWith(std::vector<TNameCase>{{"Long252", std::string(252, 'n')}}),
    CaseName<NameTooLong::ParamType>);
#endif

// A new file that cannot be made (here the seam gives the system's "no space"): the message says
// "replace" where a file exists at the name, and "create" where none does.
struct TCreationCase {
    const char* Label;
    bool Existing;
    const char* Action;
};

void PrintTo(const TCreationCase& c, std::ostream* out) {
    *out << c.Label;
}

class NewFileNotMade : public EachNewFile<TCreationCase> {};

TEST_P(NewFileNotMade, SaysReplaceForAFileThatExists) {
    const std::error_code full = std::make_error_code(std::errc::no_space_on_device);
    Seams.Seams().BeforeCreate = [&](const fs::path&) { throw std::system_error(full); };
    if (Case().Existing)
        bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    Dialogs.Answer = true;
    EXPECT_EQ(WriteError("x"), std::string("Cannot ") + Case().Action + " file " +
                                   bkw::Quoted(bkw::SearchFilePath("x")) + ": " +
                                   bkw::ErrorText(full) + ".");
    if (Case().Existing) {
        EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), OldBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Writes, NewFileNotMade,
                         EachNewFileWith(std::vector<TCreationCase>{{"Existing", true, "replace"},
                                                                    {"Missing", false, "create"}}),
                         CaseName<NewFileNotMade::ParamType>);

// A temporary file left by a run that was killed before its rename.
struct TStaleCase {
    const char* Label;
    bool Existing;
};

class StaleTemporaryFile : public EachNewFile<TStaleCase> {};

TEST_P(StaleTemporaryFile, IsRemovedByTheNextWriteAndNothingElseIs) {
    const fs::path stale = fs::path("search") / bkw::files::TemporaryName;
    bkwtest::WriteFileBytes(stale, std::vector<std::uint8_t>(5000, 0xEE));
    // Names of other programs' files that only look alike.
    const std::set<std::string> others = {"bkw-write.tmp", ".bkw-write.tmp.old", ".bkw-write",
                                          "x.pls.tmp"};
    for (const std::string& other : others)
        bkwtest::WriteFileBytes(fs::path("search") / other, OldBytes);
    if (Case().Existing)
        bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    Dialogs.Answer = true;

    ASSERT_TRUE(Write("x"));
    std::set<std::string> expected = others;
    expected.insert("x.pls");
    EXPECT_EQ(EntryNames("search"), expected);
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), bkwtest::ExpectedTwoPlayers());
}

INSTANTIATE_TEST_SUITE_P(Writes, StaleTemporaryFile,
                         EachNewFileWith(std::vector<TStaleCase>{{"NewFile", false},
                                                                 {"Replacing", true}}),
                         CaseName<StaleTemporaryFile::ParamType>);

struct TModeCase {
    const char* Label;
    bool Existing;
};

class WhileWriting : public EachNewFile<TModeCase> {};

// Nothing a kill could leave behind is visible while the bytes are written, where the file
// system has unnamed files; otherwise only this run's own temporary file.
TEST_P(WhileWriting, TheSearchDirectoryShowsOnlyWhatAKillCanLeave) {
    const bool unnamed = std::get<0>(GetParam()) == TNewFile::UnnamedWhereAvailable &&
                         bkwtest::UnnamedFilesIn("search");
    if (Case().Existing)
        bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    Dialogs.Answer = true;
    std::vector<std::set<std::string>> seen;
    Seams.Seams().AfterWrite = [&](std::size_t) { seen.push_back(EntryNames("search")); };
    ASSERT_TRUE(Write("x"));

    ASSERT_EQ(seen.size(), 1u);
    std::set<std::string> shown = seen.front();
    if (Case().Existing) {
        EXPECT_EQ(shown.erase("x.pls"), 1u);
    }
    if (unnamed) {
        EXPECT_TRUE(shown.empty()) << *shown.begin();
    } else {
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(*shown.begin(), bkw::files::TemporaryName);
    }
    EXPECT_EQ(EntryNames("search"), std::set<std::string>{"x.pls"});
}

INSTANTIATE_TEST_SUITE_P(Writes, WhileWriting,
                         EachNewFileWith(std::vector<TModeCase>{{"NewFile", false},
                                                                {"Replacing", true}}),
                         CaseName<WhileWriting::ParamType>);

#ifndef _WIN32
constexpr fs::perms Perms(unsigned bits) {
    return static_cast<fs::perms>(bits);
}

// Every entry below `dir` whose name is one of the writer's temporary names.
std::vector<fs::path> TemporariesBelow(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir))
        if (entry.path().filename() == bkw::files::TemporaryName)
            found.push_back(entry.path());
    return found;
}

// A link at the path is an entry like any other for the question. Then the bytes go where a
// truncating write would put them: into the file the links lead to, in one step, in that file's
// folder and with its mode; the link stays. A dangling link makes its target. 40 links in a row
// are followed, as the system follows them; a 41st is the loop error.
struct TLinkCase {
    const char* Label;
    const char* LinkTo; // from search/
    bool Answer;
    const char* Written; // the file that gets the bytes, from the working directory
    const char* Error;   // what the error says instead
    int Chain = 0;       // links search/c1 -> c2 -> ... -> c<Chain> -> LinkTo between
};

class LinkAtThePath : public EachNewFile<TLinkCase> {
protected:
    const std::vector<std::uint8_t> OutsideBytes = {'o', 'u', 't'};

    void SetUp() override {
        // Has to come first, since the base SetUp makes the search folder in which the "chain"
        // link is created below.
        EachNewFile::SetUp();
        bkwtest::WriteFileBytes("outside", OutsideBytes);
        // Set after the file is made, because the umask would cut a mode given at creation. 0640
        // and 0777 are unusual enough to show that a mode was carried over.
        fs::permissions("outside", Perms(0640));
        bkwtest::WriteFileBytes("open777", OutsideBytes);
        fs::permissions("open777", Perms(0777));
        fs::create_directory("folder");
        fs::create_symlink("../outside", "search/chain");
    }
};

TEST_P(LinkAtThePath, IsAskedAboutThenWrittenThroughAndStays) {
    fs::path first = Case().LinkTo;
    for (int link = Case().Chain; link > 0; --link) {
        const std::string name = "c" + std::to_string(link);
        fs::create_symlink(first, "search/" + name);
        first = name;
    }
    fs::create_symlink(first, "search/x.pls");
    const std::optional<fs::perms> modeBefore =
        Case().Written && fs::exists(Case().Written)
            ? std::optional(fs::status(Case().Written).permissions())
            : std::nullopt;
    Dialogs.Answer = Case().Answer;

    std::optional<std::string> error;
    if (Case().Error) {
        error = WriteError("x");
        ASSERT_TRUE(error.has_value());
        EXPECT_NE(error->find(Case().Error), std::string::npos) << *error;
    } else {
        EXPECT_EQ(Write("x"), Case().Answer);
    }

    EXPECT_EQ(Dialogs.Questions, std::vector<std::string>{"Brackwell x.pls exists. Overwrite?"});
    ASSERT_TRUE(fs::is_symlink(fs::symlink_status("search/x.pls")));
    EXPECT_EQ(fs::read_symlink("search/x.pls"), first);
    const bool written = Case().Answer && !Case().Error;
    EXPECT_EQ(Dialogs.Messages.size(), written ? 1u : 0u);
    if (written) {
        EXPECT_EQ(bkwtest::ReadFileBytes(Case().Written), bkwtest::ExpectedTwoPlayers());
        if (modeBefore) {
            EXPECT_EQ(fs::status(Case().Written).permissions(), *modeBefore);
        }
    }
    for (const char* other : {"outside", "open777"}) {
        if (!written || fs::path(other) != fs::path(Case().Written)) {
            EXPECT_EQ(bkwtest::ReadFileBytes(other), OutsideBytes) << other;
        }
    }
    EXPECT_EQ(fs::exists("search/missing.pls"),
              written && fs::path(Case().LinkTo) == "missing.pls");
    EXPECT_TRUE(fs::is_empty("folder"));
    EXPECT_EQ(TemporariesBelow("."), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkAtThePath,
    EachNewFileWith(std::vector<TLinkCase>{
        {"DanglingDeclined", "missing.pls", false, nullptr, nullptr},
        {"DanglingAccepted", "missing.pls", true, "search/missing.pls", nullptr},
        {"DanglingIntoAMissingFolder", "../nowhere/x.pls", true, nullptr,
         "Cannot create file \"search/x.pls\": No such file or directory."},
        {"LoopDeclined", "x.pls", false, nullptr, nullptr},
        {"LoopAccepted", "x.pls", true, nullptr,
         "Cannot create file \"search/x.pls\": Too many levels of symbolic links."},
        {"ToAFileOutsideDeclined", "../outside", false, nullptr, nullptr},
        {"ToAFileOutsideAccepted", "../outside", true, "outside", nullptr},
        {"ToAFileOfMode0777", "../open777", true, "open777", nullptr},
        {"ThroughASecondLink", "chain", true, "outside", nullptr},
        {"ToAFolder", "../folder", true, nullptr,
         "Cannot create file \"search/x.pls\": it is a folder, not a file."},
        {"FortyLinksInARow", "../outside", true, "outside", nullptr, 39},
        {"FortyOneLinksInARow", "../outside", true, nullptr,
         "Cannot create file \"search/x.pls\": Too many levels of symbolic links.", 40},
    }),
    CaseName<LinkAtThePath::ParamType>);

// A FIFO or a device at the name, or behind a link there, is no file to write: after the
// question it is refused and left as it is. The device is a node of the null device made in the
// test's own folder (as root), so that a writer that wrongly replaced it harms nothing.
struct TSpecialCase {
    const char* Label;
    const char* Special; // from the working folder
    bool Device;         // a character device like /dev/null; a FIFO otherwise
    const char* LinkTo;  // what search/x.pls links to, or null when the special file is it
    const char* Error;
};

void PrintTo(const TSpecialCase& c, std::ostream* out) {
    *out << c.Label;
}

class SpecialFileAtThePath : public EachNewFile<TSpecialCase> {};

TEST_P(SpecialFileAtThePath, IsRefusedAfterTheQuestionAndLeftAlone) {
    const char* special = Case().Special;
    if (Case().Device) {
        if (mknod(special, S_IFCHR | 0666, makedev(1, 3)) != 0)
            GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    } else {
        ASSERT_EQ(mkfifo(special, 0644), 0);
    }
    if (Case().LinkTo)
        fs::create_symlink(Case().LinkTo, "search/x.pls");
    struct stat before {};
    ASSERT_EQ(lstat(special, &before), 0);
    Dialogs.Answer = true;

    const std::optional<std::string> error = WriteError("x");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(*error, std::string("Cannot create file \"search/x.pls\": ") + Case().Error);
    EXPECT_EQ(Dialogs.Questions, std::vector<std::string>{"Brackwell x.pls exists. Overwrite?"});
    EXPECT_TRUE(Dialogs.Messages.empty());
    struct stat after {};
    ASSERT_EQ(lstat(special, &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    if (Case().LinkTo) {
        EXPECT_EQ(fs::read_symlink("search/x.pls"), fs::path(Case().LinkTo));
    }
    EXPECT_EQ(EntryNames("search"), std::set<std::string>{"x.pls"});
    EXPECT_EQ(TemporariesBelow(Dir.Path()), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(Entries, SpecialFileAtThePath,
                         EachNewFileWith(std::vector<TSpecialCase>{
                             {"Fifo", "search/x.pls", false, nullptr, "it is a FIFO, not a file."},
                             {"LinkToAFifo", "pipe", false, "../pipe", "it is a FIFO, not a file."},
                             {"LinkToANullDevice", "null", true, "../null",
                              "it is a character device, not a file."},
                         }),
                         CaseName<SpecialFileAtThePath::ParamType>);

struct TPermissionsCase {
    const char* Label;
    fs::perms Before;
};

class ReplacedFile : public EachNewFile<TPermissionsCase> {};

// The replacement is a new file in the old one's place: a hard link to the old file keeps the
// old bytes.
TEST_P(ReplacedFile, KeepsItsPermissions) {
    bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    fs::permissions("search/x.pls", Case().Before);
    fs::create_hard_link("search/x.pls", "old-link");
    Dialogs.Answer = true;
    ASSERT_TRUE(Write("x"));
    EXPECT_EQ(fs::status("search/x.pls").permissions(), Case().Before);
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), bkwtest::ExpectedTwoPlayers());
    EXPECT_EQ(bkwtest::ReadFileBytes("old-link"), OldBytes);
    EXPECT_EQ(EntryNames("search"), std::set<std::string>{"x.pls"});
}

// A new file starts from 0666, which has no execute bits, so 0755 can come about only if the old
// mode is carried over.
INSTANTIATE_TEST_SUITE_P(Modes, ReplacedFile,
                         EachNewFileWith(std::vector<TPermissionsCase>{
                             {"GroupRead0640", Perms(0640)},
                             {"OwnerOnly0600", Perms(0600)},
                             {"Executable0755", Perms(0755)},
                             {"OthersRead0604", Perms(0604)},
                         }),
                         CaseName<ReplacedFile::ParamType>);

// An existing file the user may not write is refused, as a truncating write would be, and keeps
// its bytes; through a link too. Root may write any file, so as root the write runs in a child
// that first becomes "nobody". The folder is open to all: only the file's mode refuses.
struct TReadOnlyCase {
    const char* Label;
    const char* File;   // the read-only file, from the working directory
    const char* LinkTo; // what search/x.pls links to, or null when the file is search/x.pls
};

class ReadOnlyFile : public EachNewFile<TReadOnlyCase> {
protected:
    // In the child: 0 when the write was refused with the system's reason and changed nothing.
    [[noreturn]] void WriteAsUnprivilegedUser() {
        // The same switch of group and then user as above. The printed line explains an exit code
        // of 2, since the parent shows the child's stderr when the expectation fails.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
            std::fprintf(stderr, "cannot drop privileges\n");
            std::_Exit(2);
        }
        // The user agrees, so a refusal can come only from the file's mode. This sets the child's
        // copy of Dialogs.
        Dialogs.Answer = true;
        const std::optional<std::string> error = WriteError("x");
        std::fprintf(stderr, "%s\n", error.value_or("written").c_str());
        const bool kept = bkwtest::ReadFileBytes(Case().File) == OldBytes &&
                          Dialogs.Messages.empty() && TemporariesBelow(".").empty();
        std::_Exit(kept ? 0 : 1);
    }
};

TEST_P(ReadOnlyFile, IsRefusedWithTheSystemsReasonAndKeepsItsBytes) {
    fs::permissions("search", Perms(0777));
    bkwtest::WriteFileBytes(Case().File, OldBytes);
    fs::permissions(Case().File, Perms(0444));
    if (Case().LinkTo)
        fs::create_symlink(Case().LinkTo, "search/x.pls");

    BKW_EXPECT_EXIT(WriteAsUnprivilegedUser(), ::testing::ExitedWithCode(0),
                    "Cannot replace file \"search/x\\.pls\": Permission denied\\.");
    EXPECT_EQ(bkwtest::ReadFileBytes(Case().File), OldBytes);
    EXPECT_EQ(fs::status(Case().File).permissions(), Perms(0444));
}

INSTANTIATE_TEST_SUITE_P(Modes, ReadOnlyFile,
                         EachNewFileWith(std::vector<TReadOnlyCase>{
                             {"AtTheName", "search/x.pls", nullptr},
                             {"ThroughALink", "outside", "../outside"},
                         }),
                         CaseName<ReadOnlyFile::ParamType>);

struct TUmaskCase {
    const char* Label;
    mode_t Umask;
};

class NewFile : public EachNewFile<TUmaskCase> {};

TEST_P(NewFile, GetsTheModeTheUmaskAllows) {
    // The umask belongs to the whole process, so the old value is put back right after the write
    // and before ASSERT_TRUE can leave the test.
    const mode_t previous = umask(Case().Umask);
    const bool written = Write("x");
    umask(previous);
    ASSERT_TRUE(written);
    // The umask takes bits away from 0666: 022 leaves 0644, 077 leaves 0600 and 002 leaves 0664. A
    // temporary file made with a tighter mode would show up here.
    EXPECT_EQ(fs::status("search/x.pls").permissions(), Perms(0666 & ~Case().Umask));
}

INSTANTIATE_TEST_SUITE_P(Modes, NewFile,
                         EachNewFileWith(std::vector<TUmaskCase>{
                             {"Umask022", 022}, {"Umask077", 077}, {"Umask002", 002}}),
                         CaseName<NewFile::ParamType>);

// --- Replacing as a truncating write would, where the atomic replacement cannot ---------------

constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;

bool IsRoot() {
    return geteuid() == 0;
}

// In a child: as root, first becomes "nobody", in `groups` alone, for whom modes and owners
// count; then exits with 0 when `body` returns true.
[[noreturn]] void AsNobody(const std::function<bool()>& body, std::vector<gid_t> groups = {}) {
    if (IsRoot() && (setgroups(groups.size(), groups.data()) != 0 || setgid(NoGroup) != 0 ||
                     setuid(Nobody) != 0)) {
        std::fprintf(stderr, "cannot become nobody\n");
        std::_Exit(2);
    }
    std::_Exit(body() ? 0 : 1);
}

// A file's entry and owners, to tell a file written in place from a new one.
struct TFileIdentity {
    ino_t Inode = 0;
    uid_t User = 0;
    gid_t Group = 0;
    mode_t Mode = 0;
};

TFileIdentity IdentityOf(const fs::path& file) {
    struct stat status {};
    EXPECT_EQ(stat(file.c_str(), &status), 0) << file;
    return {status.st_ino, status.st_uid, status.st_gid, status.st_mode};
}

// Gives `path` the mode `bits` for the scope, and back the one it had.
class TModeForTheScope {
public:
    TModeForTheScope(fs::path path, unsigned bits)
        : FPath(std::move(path)), FBefore(fs::status(FPath).permissions()) {
        fs::permissions(FPath, Perms(bits));
    }
    ~TModeForTheScope() {
        std::error_code ignored;
        fs::permissions(FPath, FBefore, ignored);
    }
    TModeForTheScope(const TModeForTheScope&) = delete;
    TModeForTheScope& operator=(const TModeForTheScope&) = delete;

private:
    fs::path FPath;
    fs::perms FBefore;
};

// A folder that lets no new file in: a file in it that the user may write is written over in
// place, as a truncating write writes it: it keeps its entry, owner and mode. So through a link
// into such a folder. A new file there is still the error, and says "create". As root the write
// runs as "nobody", and the file is the player's, nobody's.
struct TClosedFolderCase {
    const char* Label;
    const char* Closed;   // the folder that lets no new file in
    const char* File;     // the file from the working folder, made before unless it is new
    const char* LinkTo;   // what search/x.pls links to, or null when the file is search/x.pls
    const char* Expected; // on standard error: "written" or the message
    bool Exists = true;
};

void PrintTo(const TClosedFolderCase& c, std::ostream* out) {
    *out << c.Label;
}

class ClosedFolder : public EachNewFile<TClosedFolderCase> {};

TEST_P(ClosedFolder, TakesAWritableFileInPlaceAndNoNewOne) {
    fs::create_directory("closed");
    fs::permissions("search", Perms(0777));
    if (Case().Exists) {
        bkwtest::WriteFileBytes(Case().File, OldBytes);
        fs::permissions(Case().File, Perms(0644));
        if (IsRoot()) {
            ASSERT_EQ(chown(Case().File, Nobody, NoGroup), 0);
        }
    }
    if (Case().LinkTo)
        fs::create_symlink(Case().LinkTo, "search/x.pls");
    const TFileIdentity before = Case().Exists ? IdentityOf(Case().File) : TFileIdentity{};
    const bool written = std::string(Case().Expected) == "written";
    Dialogs.Answer = true;
    {
        const TModeForTheScope closed(Case().Closed, 0555);
        BKW_EXPECT_EXIT(AsNobody([&] {
                            const std::optional<std::string> error = WriteError("x");
                            std::fprintf(stderr, "%s\n", error.value_or("written").c_str());
                            return Dialogs.Messages.size() == (written ? 1u : 0u);
                        }),
                        testing::ExitedWithCode(0), Case().Expected);
    }
    if (written) {
        const TFileIdentity after = IdentityOf(Case().File);
        EXPECT_EQ(after.Inode, before.Inode);
        EXPECT_EQ(after.User, before.User);
        EXPECT_EQ(after.Group, before.Group);
        EXPECT_EQ(after.Mode, before.Mode);
        EXPECT_EQ(bkwtest::ReadFileBytes(Case().File), bkwtest::ExpectedTwoPlayers());
    } else {
        EXPECT_FALSE(fs::exists(Case().File));
    }
    EXPECT_EQ(TemporariesBelow(Dir.Path()), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(Folders, ClosedFolder,
                         EachNewFileWith(std::vector<TClosedFolderCase>{
                             {"FileAtTheName", "search", "search/x.pls", nullptr, "written"},
                             {"ThroughALink", "closed", "closed/mine.pls", "../closed/mine.pls",
                              "written"},
                             {"NewFile", "search", "search/x.pls", nullptr,
                              "Cannot create file \"search/x\\.pls\": Permission denied\\.", false},
                         }),
                         CaseName<ClosedFolder::ParamType>);

// Root may write in any folder, but not in an immutable one: the same in-place write.
TEST_F(WriteSearchFile, ImmutableFolderTakesAWritableFileInPlaceEvenFromRoot) {
    if (!IsRoot())
        GTEST_SKIP() << "needs root to make a folder immutable";
    bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    const TFileIdentity before = IdentityOf("search/x.pls");
    const int folder = open("search", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    int flags = 0;
    if (ioctl(folder, FS_IOC_GETFLAGS, &flags) != 0 ||
        (flags |= FS_IMMUTABLE_FL, ioctl(folder, FS_IOC_SETFLAGS, &flags) != 0)) {
        close(folder);
        GTEST_SKIP() << "this file system has no immutable folders: " << std::strerror(errno);
    }
    Dialogs.Answer = true;
    const std::optional<std::string> error = WriteError("x");
    flags &= ~FS_IMMUTABLE_FL;
    EXPECT_EQ(ioctl(folder, FS_IOC_SETFLAGS, &flags), 0);
    close(folder);

    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(IdentityOf("search/x.pls").Inode, before.Inode);
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), bkwtest::ExpectedTwoPlayers());
    EXPECT_EQ(EntryNames("search"), std::set<std::string>{"x.pls"});
}

// Between the look at the name and the write in place (the seam stands there, and then says
// that the folder lets no new file in) another program puts something else at the name: a link
// is not written through, and a FIFO, with or without a reader, takes no bytes and does not hold
// the write. The FIFO's reader is the test's, so that it sees whatever the write sent.
struct TInPlaceSwapCase {
    const char* Label;
    std::function<void()> Put;
    const char* Reason; // after "Cannot replace file "search/x.pls": "
    bool Reader = false;
};

void PrintTo(const TInPlaceSwapCase& c, std::ostream* out) {
    *out << c.Label;
}

class EntryPutBeforeTheWriteInPlace : public WriteSearchFile,
                                      public testing::WithParamInterface<TInPlaceSwapCase> {};

TEST_P(EntryPutBeforeTheWriteInPlace, IsNeitherWrittenThroughNorWritten) {
    bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    bkwtest::WriteFileBytes("outside", OldBytes);
    int reader = -1;
    bkwtest::TPendingFileSeamsScope seams(TNewFile::UnnamedWhereAvailable);
    seams.Seams().BeforeCreate = [&](const fs::path&) {
        fs::remove("search/x.pls");
        GetParam().Put();
        if (GetParam().Reader)
            reader = open("search/x.pls", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        throw std::system_error(EACCES, std::generic_category());
    };
    Dialogs.Answer = true;
    EXPECT_EQ(WriteError("x"),
              std::string("Cannot replace file \"search/x.pls\": ") + GetParam().Reason);
    EXPECT_EQ(bkwtest::ReadFileBytes("outside"), OldBytes);
    if (GetParam().Reader) {
        ASSERT_GE(reader, 0);
        char got = 0;
        EXPECT_LE(read(reader, &got, 1), 0);
        close(reader);
    }
    EXPECT_TRUE(Dialogs.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Entries, EntryPutBeforeTheWriteInPlace,
    testing::Values(TInPlaceSwapCase{"Link",
                                     [] { fs::create_symlink("../outside", "search/x.pls"); },
                                     "Too many levels of symbolic links."},
                    TInPlaceSwapCase{"FifoWithoutReader", [] { mkfifo("search/x.pls", 0666); },
                                     "No such device or address."},
                    TInPlaceSwapCase{"FifoWithReader", [] { mkfifo("search/x.pls", 0666); },
                                     "Invalid argument.", true}),
    [](const auto& test) { return std::string(test.param.Label); });

#ifdef __linux__
// Written in place, a write that fails part-way leaves the bytes written so far, as a truncating
// write does, and says it failed.
TEST_F(WriteSearchFile, InPlaceWriteFailingPartWayLeavesWhatItWrote) {
    constexpr rlim_t Limit = 300;
    bkwtest::WriteFileBytes("search/x.pls", std::vector<std::uint8_t>(1000, 0x5A));
    fs::permissions("search/x.pls", Perms(0666));
    Dialogs.Answer = true;
    {
        const TModeForTheScope closed("search", 0555);
        BKW_EXPECT_EXIT(AsNobody([&] {
                            const TFileSizeLimit limit(Limit);
                            const std::optional<std::string> error = WriteError("x");
                            std::fprintf(stderr, "%s\n", error.value_or("written").c_str());
                            return limit.Active() && Dialogs.Messages.empty();
                        }),
                        testing::ExitedWithCode(0),
                        "Cannot write file \"search/x\\.pls\": File too large\\.");
    }
    const std::vector<std::uint8_t> expected = bkwtest::ExpectedTwoPlayers();
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"),
              std::vector<std::uint8_t>(expected.begin(), expected.begin() + Limit));
}
#endif

// A replacement takes the replaced file's owner and group where the process may give them (root
// gives the player back his file), the group alone where only that is the process's to give (a
// group it is in), and where it may give neither, the file is written in place. As the writer
// is root or "nobody", these need root.
struct TOwnerCase {
    const char* Label;
    uid_t User; // the replaced file's
    gid_t Group;
    unsigned Mode;
    bool AsNobody;             // the writer; root otherwise
    std::vector<gid_t> Groups; // the writer's, as nobody
    bool InPlace;              // the file keeps its entry, so the hard link sees the new bytes
    uid_t UserAfter;
    gid_t GroupAfter;
};

void PrintTo(const TOwnerCase& c, std::ostream* out) {
    *out << c.Label;
}

class ReplacedOwner : public EachNewFile<TOwnerCase> {};

TEST_P(ReplacedOwner, IsKeptWhereTheProcessMayOrTheFileIsWrittenInPlace) {
    if (!IsRoot())
        GTEST_SKIP() << "needs root to give files to other users";
    fs::permissions("search", Perms(0777));
    bkwtest::WriteFileBytes("search/x.pls", OldBytes);
    ASSERT_EQ(chown("search/x.pls", Case().User, Case().Group), 0);
    fs::permissions("search/x.pls", Perms(Case().Mode));
    fs::create_hard_link("search/x.pls", "old-link");
    const TFileIdentity before = IdentityOf("search/x.pls");
    Dialogs.Answer = true;

    if (Case().AsNobody) {
        BKW_EXPECT_EXIT(AsNobody([&] { return Write("x"); }, Case().Groups),
                        testing::ExitedWithCode(0), "");
    } else {
        ASSERT_TRUE(Write("x"));
    }

    const TFileIdentity after = IdentityOf("search/x.pls");
    EXPECT_EQ(after.User, Case().UserAfter);
    EXPECT_EQ(after.Group, Case().GroupAfter);
    EXPECT_EQ(after.Mode, before.Mode);
    EXPECT_EQ(after.Inode == before.Inode, Case().InPlace);
    EXPECT_EQ(bkwtest::ReadFileBytes("search/x.pls"), bkwtest::ExpectedTwoPlayers());
    EXPECT_EQ(bkwtest::ReadFileBytes("old-link"),
              Case().InPlace ? bkwtest::ExpectedTwoPlayers() : OldBytes);
    EXPECT_EQ(EntryNames("search"), std::set<std::string>{"x.pls"});
}

constexpr gid_t PlayersGroup = 4242;

INSTANTIATE_TEST_SUITE_P(
    Owners, ReplacedOwner,
    EachNewFileWith(std::vector<TOwnerCase>{
        {"RootGivesThePlayerHisFileBack", Nobody, NoGroup, 0644, false, {}, false, Nobody, NoGroup},
        {"TheGroupAloneWhereTheOwnerCannotBeKept",
         0,
         PlayersGroup,
         0664,
         true,
         {PlayersGroup},
         false,
         Nobody,
         PlayersGroup},
        {"NeitherKeptIsWrittenInPlace", 0, 0, 0666, true, {}, true, 0, 0},
        // The owner is root's already; the group still has to be given.
        {"RootKeepsTheGroupOfItsOwnFile", 0, PlayersGroup, 0640, false, {}, false, 0, PlayersGroup},
    }),
    CaseName<ReplacedOwner::ParamType>);
#endif

} // namespace
