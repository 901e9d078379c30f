// The load sequence: outcomes, table bounds, errors and what a load leaves behind.
#include "SaveGameBuilder.h"
#include "savegame/bkwLoad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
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
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(LoadSaveGame, MissingFileIsNoFileAndOpensNothing) {
    EXPECT_EQ(Load(Dir / "absent.sav").Outcome, TLoadOutcome::loNoFile);
    EXPECT_TRUE(Stages.empty());
}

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
    [](const auto& info) { return std::string(info.param.Name); });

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
