// Field decoding of the three record kinds at their unaligned offsets.
#include "SaveGameBuilder.h"
#include "savegame/bkwLoad.h"

#include <gtest/gtest.h>

namespace {

using bkwtest::TSaveGameBuilder;

struct TLoaded {
    bkw::TcmNations Nations;
    bkw::TcmStaffs Staffs;
    bkw::TLoadResult Result;
};

TLoaded LoadBuilt(const TSaveGameBuilder& builder) {
    bkwtest::TTempDir dir;
    builder.Write(dir / "game.sav");
    TLoaded loaded;
    loaded.Result = bkw::LoadSaveGame(dir / "game.sav", {}, loaded.Nations, loaded.Staffs);
    return loaded;
}

TEST(RecordFields, DecodesEveryReadFieldAtItsOffset) {
    TSaveGameBuilder builder;
    builder.AddNation("England", true);
    builder.AddNation("Brazil", false);
    builder.AddPlayingStaff(
        {.Age = 0xBEEF, .Nation = 0x12345678, .SecondNation = -2, .FreeTransferMark = -0x10203040},
        {.Ability = 0xFEDC, .Potential = 0x0102, .RolesFitted = 0b1000'0000'0101});
    builder.AddStaff(
        {.Age = 17, .Nation = 1, .SecondNation = 0, .FreeTransferMark = 7, .PlayerIndex = -5});

    const TLoaded loaded = LoadBuilt(builder);
    ASSERT_EQ(loaded.Result.Outcome, bkw::TLoadOutcome::loLoaded);
    ASSERT_EQ(loaded.Nations.Count, 2);
    EXPECT_EQ(loaded.Nations.Items[0].EUStatus(), 2);
    EXPECT_TRUE(loaded.Nations.Items[0].IsEU());
    EXPECT_FALSE(loaded.Nations.Items[1].IsEU());

    ASSERT_EQ(loaded.Staffs.StaffCount, 2);
    ASSERT_EQ(loaded.Staffs.PlayerCount, 1);
    const bkw::TStaffRecord& player = loaded.Staffs.StaffItems[0];
    EXPECT_EQ(player.Age(), 0xBEEF);
    EXPECT_EQ(player.Nation(), 0x12345678);
    EXPECT_EQ(player.SecondNation(), -2);
    EXPECT_EQ(player.FreeTransferMark(), -0x10203040);
    EXPECT_EQ(player.PlayerIndex(), 0);
    const bkw::TStaffRecord& official = loaded.Staffs.StaffItems[1];
    EXPECT_EQ(official.Age(), 17);
    EXPECT_EQ(official.SecondNation(), 0);
    EXPECT_EQ(official.PlayerIndex(), -5);

    const bkw::TPlayerRecord& record = loaded.Staffs.PlayerItems[0];
    EXPECT_EQ(record.Ability(), 0xFEDC);
    EXPECT_EQ(record.Potential(), 0x0102);
    for (std::size_t role = 0; role < bkw::RoleCount; ++role)
        EXPECT_EQ(record.Fits(role), role == 0 || role == 2 || role == 11) << "role " << role;
}

TEST(RecordFields, RecordsKeepEveryByteOfTheFile) {
    TSaveGameBuilder builder;
    builder.AddNation("Wales");
    builder.AddPlayingStaff({}, {});
    const TLoaded loaded = LoadBuilt(builder);
    EXPECT_EQ(loaded.Nations.Items[0].Bytes, builder.Nations[0].Bytes);
    EXPECT_EQ(loaded.Staffs.StaffItems[0].Bytes, builder.Staff[0].Bytes);
    EXPECT_EQ(loaded.Staffs.PlayerItems[0].Bytes, builder.Players[0].Bytes);
}

TEST(RecordFields, NationNamesFollowTheTableAndKeepTheirBytes) {
    const std::string full26 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const std::string eightBit = "C\xF4te d'Ivoire \xE9\xFF";
    TSaveGameBuilder builder;
    builder.AddNation(full26);
    builder.AddNation("");
    builder.AddNation(eightBit);
    // A name of 26 bytes is followed by byte 113 of the record, which is not part of the name.
    builder.Nations[0].Bytes[87 + 26] = 'Z';

    const TLoaded loaded = LoadBuilt(builder);
    const std::vector<std::string> expected = {full26, "", eightBit};
    EXPECT_EQ(loaded.Result.NationNames, expected);
}

} // namespace
