// The load sequence: outcomes, table bounds, errors and what a load leaves behind.
#include "ChildExit.h"
#include "SaveGameBuilder.h"
#include "files/bkwFileCalls.h"
#include "savegame/bkwLoad.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

namespace {

using bkw::TLoadOutcome;
using bkwtest::TSaveGameBuilder;

// Three nations, four staff of whom three play, three players.
TSaveGameBuilder SmallGame() {
    TSaveGameBuilder builder;
    builder.AddNation("England", true);
    builder.AddNation("Scotland");
    builder.AddNation("Ireland", true);
    builder.AddPlayingStaff({.Age = 21, .Nation = 0}, {.Ability = 120});
    builder.AddStaff({.Age = 50, .Nation = 1, .PlayerIndex = -1});
    builder.AddPlayingStaff({.Age = 19, .Nation = 2}, {.Ability = 80});
    builder.AddPlayingStaff({.Age = 33, .Nation = 1}, {.Ability = 150});
    return builder;
}

class LoadSaveGame : public ::testing::Test {
protected:
    bkwtest::TTempDir Dir;
    bkw::TcmNations Nations;
    bkw::TcmStaffs Staffs;
    std::vector<std::string> Stages;

    std::filesystem::path Write(const TSaveGameBuilder& builder,
                                const std::string& name = "game.sav") {
        builder.Write(Dir / name);
        return Dir / name;
    }
    bkw::TLoadResult Load(const std::filesystem::path& path) {
        return bkw::LoadSaveGame(
            path, [this](const std::string& stage) { Stages.push_back(stage); }, Nations, Staffs);
    }
};

TEST_F(LoadSaveGame, ValidGameLoadsEveryTableInOrder) {
    const bkw::TLoadResult result = Load(Write(SmallGame()));
    EXPECT_EQ(result.Outcome, TLoadOutcome::loLoaded);
    EXPECT_EQ(Nations.Count, 3);
    EXPECT_EQ(Nations.Items.size(), 3u);
    EXPECT_EQ(Staffs.StaffCount, 4);
    EXPECT_EQ(Staffs.StaffItems.size(), 4u);
    EXPECT_EQ(Staffs.PlayerCount, 3);
    EXPECT_EQ(Staffs.PlayerItems.size(), 3u);
    EXPECT_EQ(Nations.DataOffset, 5112);
    EXPECT_EQ(Staffs.StaffDataOffset, 5112 + 3 * 290);
    EXPECT_EQ(Staffs.PlayerDataOffset, 5112 + 3 * 290 + 4 * 110);
    EXPECT_EQ(result.NationNames, (std::vector<std::string>{"England", "Scotland", "Ireland"}));
    EXPECT_EQ(Stages, (std::vector<std::string>{"Loading Nations...", "Loading Staff...",
                                                "Initializing..."}));
}

TEST_F(LoadSaveGame, LoadingTheSameFileTwiceGivesTheSameTables) {
    const auto path = Write(SmallGame());
    const bkw::TLoadResult first = Load(path);
    const auto nations = Nations.Items;
    const auto staff = Staffs.StaffItems;
    const auto players = Staffs.PlayerItems;
    const bkw::TLoadResult second = Load(path);
    EXPECT_EQ(second.NationNames, first.NationNames);
    EXPECT_EQ(Nations.Items.size(), nations.size());
    for (std::size_t i = 0; i < nations.size(); ++i)
        EXPECT_EQ(Nations.Items[i].Bytes, nations[i].Bytes);
    ASSERT_EQ(Staffs.StaffItems.size(), staff.size());
    for (std::size_t i = 0; i < staff.size(); ++i)
        EXPECT_EQ(Staffs.StaffItems[i].Bytes, staff[i].Bytes);
    ASSERT_EQ(Staffs.PlayerItems.size(), players.size());
}

TEST_F(LoadSaveGame, ASmallerSecondGameLeavesNothingOfTheFirst) {
    Load(Write(SmallGame(), "big.sav"));
    TSaveGameBuilder smaller;
    smaller.AddNation("Wales");
    smaller.AddPlayingStaff({.Age = 40}, {});
    const bkw::TLoadResult result = Load(Write(smaller, "small.sav"));
    EXPECT_EQ(result.NationNames, std::vector<std::string>{"Wales"});
    EXPECT_EQ(Nations.Items.size(), 1u);
    EXPECT_EQ(Staffs.StaffItems.size(), 1u);
    EXPECT_EQ(Staffs.StaffItems[0].Age(), 40);
    EXPECT_EQ(Staffs.PlayerItems.size(), 1u);
}

// Savegames that are refused or raise an error, each loaded after a valid first load.
struct TBrokenCase {
    const char* Name;
    std::function<void(TSaveGameBuilder&)> Break;
    enum { Compressed, ReadError, RangeError } Expect;
};

std::vector<TBrokenCase> BrokenCases() {
    return {
        {"FormatWordFour", [](auto& b) { b.FormatWord = 4; }, TBrokenCase::Compressed},
        {"FormatWordZero", [](auto& b) { b.FormatWord = 0; }, TBrokenCase::Compressed},
        {"FormatWordNegative", [](auto& b) { b.FormatWord = -3; }, TBrokenCase::Compressed},
        // 03 01 00 00: the low byte alone says 3.
        {"FormatWordThreeInTheLowByteOnly", [](auto& b) { b.FormatWord = 0x103; },
         TBrokenCase::Compressed},
        {"EmptyFile", [](auto& b) { b.TruncateTo = 0; }, TBrokenCase::ReadError},
        {"ShorterThanFormatWord", [](auto& b) { b.TruncateTo = 3; }, TBrokenCase::ReadError},
        {"EndsBeforeNationEntry", [](auto& b) { b.TruncateTo = 100; }, TBrokenCase::ReadError},
        {"EndsInsideNationEntry", [](auto& b) { b.TruncateTo = 3764 + 6; }, TBrokenCase::ReadError},
        {"EndsInsidePlayerEntry", [](auto& b) { b.TruncateTo = 5104 + 4; }, TBrokenCase::ReadError},
        {"EndsInsideStaffTable", [](auto& b) { b.TruncateTo = 5112 + 3 * 290 + 150; },
         TBrokenCase::ReadError},
        {"EndsInsideLastPlayer", [](auto& b) { b.TruncateTo = b.Bytes().size() - 1; },
         TBrokenCase::ReadError},
        {"NationOffsetPastEnd", [](auto& b) { b.NationEntry.DataOffset = 1 << 30; },
         TBrokenCase::ReadError},
        {"NegativeStaffOffset", [](auto& b) { b.StaffEntry.DataOffset = -110; },
         TBrokenCase::ReadError},
        {"HugeStaffSize", [](auto& b) { b.StaffEntry.DataSize = 0x7FFFFFFF; },
         TBrokenCase::ReadError},
        {"HugePlayerSize", [](auto& b) { b.PlayerEntry.DataSize = 0x7FFFFFF0; },
         TBrokenCase::ReadError},
        {"NegativeNationSize", [](auto& b) { b.NationEntry.DataSize = -290; },
         TBrokenCase::RangeError},
        {"NegativePlayerSize", [](auto& b) { b.PlayerEntry.DataSize = -0x7FFFFFFF; },
         TBrokenCase::RangeError},
    };
}

class BrokenLoad : public LoadSaveGame, public ::testing::WithParamInterface<TBrokenCase> {};

TEST_P(BrokenLoad, FailsWithoutTouchingTheTablesOrTheFile) {
    TSaveGameBuilder previous;
    previous.AddNation("Previous");
    previous.AddPlayingStaff({.Age = 30}, {});
    Load(Write(previous, "previous.sav"));
    Stages.clear();

    TSaveGameBuilder builder = SmallGame();
    GetParam().Break(builder);
    const auto path = Write(builder);
    const auto bytesBefore = bkwtest::ReadFileBytes(path);
    const auto timeBefore = std::filesystem::last_write_time(path);

    switch (GetParam().Expect) {
    case TBrokenCase::Compressed:
        EXPECT_EQ(Load(path).Outcome, TLoadOutcome::loCompressed);
        EXPECT_TRUE(Stages.empty()) << "no stage is reported before the format check";
        break;
    case TBrokenCase::ReadError:
        EXPECT_THROW(Load(path), bkw::TReadError);
        break;
    case TBrokenCase::RangeError:
        EXPECT_THROW(Load(path), bkw::TRangeError);
        break;
    }

    EXPECT_EQ(bkwtest::ReadFileBytes(path), bytesBefore);
    EXPECT_EQ(std::filesystem::last_write_time(path), timeBefore);
    ASSERT_EQ(Nations.Items.size(), 1u);
    EXPECT_EQ(Nations.Items[0].Name(), "Previous");
    EXPECT_EQ(Nations.Count, 1);
    ASSERT_EQ(Staffs.StaffItems.size(), 1u);
    EXPECT_EQ(Staffs.StaffItems[0].Age(), 30);
    EXPECT_EQ(Staffs.StaffCount, 1);
    EXPECT_EQ(Staffs.PlayerCount, 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BrokenLoad, ::testing::ValuesIn(BrokenCases()),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST_F(LoadSaveGame, MissingFileIsNoFileAndOpensNothing) {
    EXPECT_EQ(Load(Dir / "absent.sav").Outcome, TLoadOutcome::loNoFile);
    EXPECT_TRUE(Stages.empty());
}

#ifndef _WIN32
// Only a missing file is no file: any other failure to find the savegame is the open error, with
// the system's reason and its code. A link that leads nowhere is a missing file.
struct TLookupCase {
    const char* Name;
    // Makes what is to be loaded in the folder, and returns its path.
    std::function<std::filesystem::path(const std::filesystem::path& dir)> Make;
    std::optional<std::errc> Error; // unset: no file
};

void PrintTo(const TLookupCase& c, std::ostream* out) {
    *out << c.Name;
}

// `links` links in a row, the last one to a savegame; returns the first.
std::filesystem::path LinkChain(const std::filesystem::path& dir, int links) {
    SmallGame().Write(dir / "game.sav");
    std::filesystem::path to = "game.sav";
    for (int i = 0; i < links; ++i) {
        const std::string name = "link" + std::to_string(i);
        std::filesystem::create_symlink(to, dir / name);
        to = name;
    }
    return dir / to;
}

class LookupFailure : public LoadSaveGame, public ::testing::WithParamInterface<TLookupCase> {};

TEST_P(LookupFailure, IsNoFileOnlyWhenNothingIsThere) {
    const std::filesystem::path path = GetParam().Make(Dir.Path());
    if (!GetParam().Error) {
        EXPECT_EQ(Load(path).Outcome, TLoadOutcome::loNoFile);
    } else {
        const std::error_code expected = std::make_error_code(*GetParam().Error);
        try {
            Load(path);
            ADD_FAILURE() << "no open error";
        } catch (const bkw::TOpenError& error) {
            EXPECT_EQ(error.Code(), expected);
            EXPECT_EQ(std::string(error.what()), "Cannot open file " + bkw::Quoted(path) + ": " +
                                                     bkw::ErrorText(expected) + ".");
        }
    }
    EXPECT_TRUE(Stages.empty());
    EXPECT_TRUE(Nations.Items.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Paths, LookupFailure,
    ::testing::Values(
        TLookupCase{"Missing", [](const auto& dir) { return dir / "absent.sav"; }, std::nullopt},
        TLookupCase{"LinkToNothing",
                    [](const auto& dir) {
                        std::filesystem::create_symlink("absent.sav", dir / "link.sav");
                        return dir / "link.sav";
                    },
                    std::nullopt},
        TLookupCase{"LoopOfLinks",
                    [](const auto& dir) {
                        std::filesystem::create_symlink("b.sav", dir / "a.sav");
                        std::filesystem::create_symlink("a.sav", dir / "b.sav");
                        return dir / "a.sav";
                    },
                    std::errc::too_many_symbolic_link_levels},
        TLookupCase{"FortyOneLinks", [](const auto& dir) { return LinkChain(dir, 41); },
                    std::errc::too_many_symbolic_link_levels},
        TLookupCase{"NameTooLong",
                    [](const auto& dir) { return dir / (std::string(300, 'n') + ".sav"); },
                    std::errc::filename_too_long},
        TLookupCase{"PathTooLong",
                    [](const auto& dir) {
                        std::filesystem::path path = dir;
                        while (path.native().size() < 5035)
                            path /= "x";
                        return path;
                    },
                    std::errc::filename_too_long},
        TLookupCase{"ThroughAFile",
                    [](const auto& dir) {
                        SmallGame().Write(dir / "game.sav");
                        return dir / "game.sav" / "inner.sav";
                    },
                    std::errc::not_a_directory}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST_F(LoadSaveGame, FortyLinksInARowStillLoad) {
    EXPECT_EQ(Load(LinkChain(Dir.Path(), 40)).Outcome, TLoadOutcome::loLoaded);
}

// A folder the user may not search: root may search any, so the load runs in a child that
// first becomes "nobody". Exit 0: the open error with the system's reason.
[[noreturn]] void LoadBehindAFolderWithoutSearchPermission(const std::filesystem::path& path) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
        std::_Exit(2);
    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    try {
        bkw::LoadSaveGame(path, {}, nations, staffs);
    } catch (const bkw::TOpenError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::_Exit(error.Code() == std::errc::permission_denied ? 0 : 1);
    }
    std::_Exit(1);
}

TEST_F(LoadSaveGame, FolderWithoutSearchPermissionIsTheOpenError) {
    std::filesystem::permissions(Dir.Path(), std::filesystem::perms::owner_all |
                                                 std::filesystem::perms::group_exec |
                                                 std::filesystem::perms::others_exec);
    const auto locked = Dir / "locked";
    std::filesystem::create_directory(locked);
    SmallGame().Write(locked / "game.sav");
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write |
                                             std::filesystem::perms::others_read);
    const std::filesystem::path path = locked / "game.sav";
    BKW_EXPECT_EXIT(LoadBehindAFolderWithoutSearchPermission(path), ::testing::ExitedWithCode(0),
                    "Cannot open file " + bkw::Quoted(path) + ": " +
                        bkw::ErrorText(std::make_error_code(std::errc::permission_denied)));
    std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}
#endif

// Directory values that still give a loadable table.
struct TSizeCase {
    const char* Name;
    std::function<void(TSaveGameBuilder&)> Adjust;
    std::size_t Nations, Staff, Players;
};

// Each loaded record is the built record at its position.
template <typename TLoaded, typename TBuilt>
void ExpectBuiltRecords(const TLoaded& loaded, const TBuilt& built, const char* table) {
    for (std::size_t i = 0; i < loaded.size() && i < built.size(); ++i)
        EXPECT_EQ(loaded[i].Bytes, built[i].Bytes) << table << " " << i;
}

class TableSize : public LoadSaveGame, public ::testing::WithParamInterface<TSizeCase> {};

TEST_P(TableSize, CountIsTheSizeDividedByTheRecordSize) {
    TSaveGameBuilder builder = SmallGame();
    builder.AddNation("Spare");
    GetParam().Adjust(builder);
    ASSERT_EQ(Load(Write(builder)).Outcome, TLoadOutcome::loLoaded);
    EXPECT_EQ(Nations.Items.size(), GetParam().Nations);
    EXPECT_EQ(static_cast<std::size_t>(Nations.Count), GetParam().Nations);
    EXPECT_EQ(Staffs.StaffItems.size(), GetParam().Staff);
    EXPECT_EQ(Staffs.PlayerItems.size(), GetParam().Players);
    // Whatever the layout, the records are the builder's, in table order.
    ExpectBuiltRecords(Nations.Items, builder.Nations, "nation");
    ExpectBuiltRecords(Staffs.StaffItems, builder.Staff, "staff");
    ExpectBuiltRecords(Staffs.PlayerItems, builder.Players, "player");
}

using bkwtest::TTable;
// The table named first is the last in the file, so its partial record lies past the end.
void LastInFile(TSaveGameBuilder& b, TTable last) {
    b.Order.erase(std::find(b.Order.begin(), b.Order.end(), last));
    b.Order.push_back(last);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableSize,
    ::testing::Values(
        TSizeCase{"AllRecords", [](auto&) {}, 4, 4, 3},
        TSizeCase{"PartialLastRecordIgnored", [](auto& b) { b.NationEntry.DataSize = 1000; }, 3, 4,
                  3},
        TSizeCase{"PartialNationInsideTheFile",
                  [](auto& b) { b.NationEntry.DataSize = 4 * 290 + 289; }, 4, 4, 3},
        TSizeCase{"PartialNationPastTheEnd",
                  [](auto& b) {
                      LastInFile(b, TTable::Nations);
                      b.NationEntry.DataSize = 4 * 290 + 289;
                  },
                  4, 4, 3},
        TSizeCase{"PartialStaffInsideTheFile",
                  [](auto& b) { b.StaffEntry.DataSize = 4 * 110 + 109; }, 4, 4, 3},
        TSizeCase{"PartialStaffPastTheEnd",
                  [](auto& b) {
                      LastInFile(b, TTable::Staff);
                      b.StaffEntry.DataSize = 4 * 110 + 109;
                  },
                  4, 4, 3},
        TSizeCase{"PartialPlayerInsideTheFile",
                  [](auto& b) {
                      LastInFile(b, TTable::Staff);
                      b.PlayerEntry.DataSize = 3 * 70 + 69;
                  },
                  4, 4, 3},
        TSizeCase{"PartialPlayerPastTheEnd", [](auto& b) { b.PlayerEntry.DataSize = 3 * 70 + 69; },
                  4, 4, 3},
        TSizeCase{"OutOfFileOrderWithGaps",
                  [](auto& b) {
                      b.Order = {TTable::Players, TTable::Staff, TTable::Nations};
                      b.GapBytes = 37;
                  },
                  4, 4, 3},
        TSizeCase{"EmptyNationTable", [](auto& b) { b.NationEntry.DataSize = 0; }, 0, 4, 3},
        TSizeCase{"SmallerThanOneRecord", [](auto& b) { b.StaffEntry.DataSize = 109; }, 4, 0, 3},
        TSizeCase{"SmallNegativeSizeIsZero", [](auto& b) { b.PlayerEntry.DataSize = -69; }, 4, 4,
                  0},
        TSizeCase{"ZeroRecordsAnyOffset",
                  [](auto& b) {
                      b.StaffEntry.DataSize = 0;
                      b.StaffEntry.DataOffset = -123456;
                  },
                  4, 0, 3}),
    [](const auto& test) { return std::string(test.param.Name); });

// A table above the size that goes to whole huge pages, and not a multiple of one (2 MiB):
// 50,000 staff are 5,500,000 bytes. Every record arrives, the last one too.
TEST_F(LoadSaveGame, LargeTableLoadsToItsLastRecord) {
    constexpr std::size_t StaffCount = 50'000;
    static_assert(StaffCount * 110 > (std::size_t{4} << 20) &&
                  StaffCount * 110 % (std::size_t{2} << 20) != 0);
    TSaveGameBuilder builder;
    builder.AddNation("Wales");
    for (std::size_t i = 0; i < StaffCount; ++i)
        builder.AddStaff({.Age = static_cast<std::uint16_t>(16 + i % 30), .PlayerIndex = -1});
    ASSERT_EQ(Load(Write(builder)).Outcome, TLoadOutcome::loLoaded);
    ASSERT_EQ(Staffs.StaffItems.size(), StaffCount);
    EXPECT_EQ(Staffs.StaffItems.back().Bytes, builder.Staff.back().Bytes);
    EXPECT_EQ(Staffs.StaffItems[StaffCount / 2].Bytes, builder.Staff[StaffCount / 2].Bytes);
}

// The paths in the messages have the platform's separators, whichever the path came with: Qt's
// open dialog gives "C:/Users/...". On POSIX a backslash is a letter of a name, and stays.
struct TPathCase {
    const char* Label;
    std::string Given;    // below the test's folder, as the program is given it
    std::string Expected; // the same, as the message names it
    bool Empty;           // an empty file, the read error; a folder, the open error, otherwise
};

void PrintTo(const TPathCase& c, std::ostream* out) {
    *out << c.Label;
}

class PathInTheMessage : public LoadSaveGame, public ::testing::WithParamInterface<TPathCase> {};

TEST_P(PathInTheMessage, HasThePlatformsSeparators) {
    const TPathCase& c = GetParam();
    std::filesystem::create_directories(Dir / "sub" / "deeper");
    const std::filesystem::path made =
        bkwtest::Utf8Path(bkw::files::PathText(Dir.Path()) + "/" + c.Expected);
    if (c.Empty)
        bkwtest::WriteFileBytes(made, {});
    else
        std::filesystem::create_directory(made);
    // Given as a dialog gives it: the test's own folder with slashes too.
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    std::string given = bkw::files::PathText(Dir.Path());
    std::replace(given.begin(), given.end(), separator, '/');
    given += "/" + c.Given;
    const std::string expected =
        "\"" + bkw::files::PathText(Dir.Path()) + separator + c.Expected + "\"";

    try {
        Load(bkwtest::Utf8Path(given));
        ADD_FAILURE() << "loaded " << given;
    } catch (const bkw::TFileError& error) {
        const std::string message = error.what();
        EXPECT_EQ(message.rfind(c.Empty ? "Stream read error in " + expected + ": "
                                        : "Cannot open file " + expected +
                                              ": it is a folder, not a savegame.",
                                0),
                  0u)
            << message;
    }
}

std::vector<TPathCase> PathCases() {
#ifdef _WIN32
    return {{"FolderGivenWithSlashes", "sub/deeper/folder.sav", "sub\\deeper\\folder.sav", false},
            {"FileGivenWithSlashes", "sub/empty.sav", "sub\\empty.sav", true},
            {"GivenWithBoth", "sub\\deeper/empty.sav", "sub\\deeper\\empty.sav", true}};
#else
    return {{"FolderGivenWithSlashes", "sub/deeper/folder.sav", "sub/deeper/folder.sav", false},
            {"FileGivenWithSlashes", "sub/empty.sav", "sub/empty.sav", true},
            {"BackslashInAName", "sub/a\\b.sav", "sub/a\\b.sav", true}};
#endif
}

INSTANTIATE_TEST_SUITE_P(Paths, PathInTheMessage, ::testing::ValuesIn(PathCases()),
                         [](const auto& test) { return std::string(test.param.Label); });

TEST_F(LoadSaveGame, EmptyNationTableGivesNoNames) {
    TSaveGameBuilder builder;
    builder.AddPlayingStaff({}, {});
    const bkw::TLoadResult result = Load(Write(builder));
    EXPECT_EQ(result.Outcome, TLoadOutcome::loLoaded);
    EXPECT_TRUE(result.NationNames.empty());
}

TEST_F(LoadSaveGame, ErrorsNameTheFileAndThePlace) {
    TSaveGameBuilder builder = SmallGame();
    builder.StaffEntry.DataSize = 0x7FFFFFFF;
    const auto path = Write(builder, "damaged.sav");
    try {
        Load(path);
        FAIL() << "expected a read error";
    } catch (const bkw::TReadError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(path.string()), std::string::npos) << message;
        EXPECT_NE(message.find("staff table"), std::string::npos) << message;
    }
    EXPECT_EQ(Stages, (std::vector<std::string>{"Loading Nations...", "Loading Staff..."}))
        << "the status keeps the stage that failed";
}

TEST_F(LoadSaveGame, OpenErrorNamesTheFile) {
    const auto path = Dir / "folder.sav";
    std::filesystem::create_directory(path);
    try {
        Load(path);
        FAIL() << "a directory is no savegame";
    } catch (const bkw::TOpenError& error) {
        EXPECT_NE(std::string(error.what()).find(path.string()), std::string::npos) << error.what();
    }
}

} // namespace
