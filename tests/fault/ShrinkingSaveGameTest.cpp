// A savegame cut short by another process after it was opened ends in the read error, naming the
// first record that did not arrive, and the table objects keep what they held.
#include "SaveGameBuilder.h"
#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

namespace {

namespace fs = std::filesystem;
using bkwtest::TSaveGameBuilder;

TSaveGameBuilder GameWithPlayers(int count) {
    TSaveGameBuilder builder;
    for (int i = 0; i < count; ++i)
        builder.AddNation("Nation " + std::to_string(i), i % 2 == 0);
    for (int i = 0; i < count; ++i)
        builder.AddPlayingStaff({.Age = static_cast<std::uint16_t>(18 + i), .Nation = i},
                                {.Ability = static_cast<std::uint16_t>(60 + i)});
    return builder;
}

// Table starts as the directory entries of the written file give them.
struct TLayout {
    std::int64_t Nations, Staff, Players, End;
};

TLayout LayoutOf(const std::vector<std::uint8_t>& bytes) {
    return {bkw::LoadI32(&bytes[3764]), bkw::LoadI32(&bytes[4300]), bkw::LoadI32(&bytes[5104]),
            static_cast<std::int64_t>(bytes.size())};
}

enum class TLoader { Nations, Staffs };

struct TShrinkCase {
    const char* Name;
    TLoader Loader;
    std::int64_t (*CutAt)(const TLayout&);
    const char* Reported; // what the error message must name
};

void PrintTo(const TShrinkCase& shrink, std::ostream* out) {
    *out << shrink.Name;
}

const TShrinkCase Cases[] = {
    {"BeforeDirectory", TLoader::Nations, [](const TLayout&) -> std::int64_t { return 3000; },
     "directory entry of the nation table"},
    {"AtNationTable", TLoader::Nations, [](const TLayout& l) { return l.Nations; },
     "record 0 of the nation table"},
    {"InsideNationRecord", TLoader::Nations, [](const TLayout& l) { return l.Nations + 290 + 100; },
     "record 1 of the nation table"},
    {"InsideStaffRecord", TLoader::Staffs, [](const TLayout& l) { return l.Staff + 4 * 110 + 50; },
     "record 4 of the staff table"},
    {"AtPlayerTable", TLoader::Staffs, [](const TLayout& l) { return l.Players; },
     "record 0 of the player table"},
    {"LastPlayerByte", TLoader::Staffs, [](const TLayout& l) { return l.End - 1; },
     "record 5 of the player table"},
};

class ShrinkingSaveGame : public ::testing::TestWithParam<TShrinkCase> {
protected:
    bkwtest::TTempDir Dir;
    bkw::TcmNations Nations;
    bkw::TcmStaffs Staffs;

    // Tables from another, smaller savegame, so that a partial replacement shows.
    void LoadEarlierGame() {
        GameWithPlayers(2).Write(Dir / "earlier.sav");
        bkw::TSaveStream stream = bkw::OpenSaveGame(Dir / "earlier.sav");
        Nations.Load(stream);
        Staffs.Load(stream);
    }
};

TEST_P(ShrinkingSaveGame, EndsInReadError) {
    LoadEarlierGame();
    const std::vector<std::uint8_t> bytes = GameWithPlayers(6).Bytes();
    const fs::path path = Dir / "game.sav";
    bkwtest::WriteFileBytes(path, bytes);

    bkw::TSaveStream stream = bkw::OpenSaveGame(path);
    fs::resize_file(path, static_cast<std::uintmax_t>(GetParam().CutAt(LayoutOf(bytes))));
    try {
        if (GetParam().Loader == TLoader::Nations)
            Nations.Load(stream);
        else
            Staffs.Load(stream);
        ADD_FAILURE() << "the load of the shortened file succeeded";
    } catch (const bkw::TReadError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().Reported), std::string::npos)
            << error.what();
    }

    EXPECT_EQ(Nations.Items.size(), 2u);
    EXPECT_EQ(Nations.Count, 2);
    EXPECT_EQ(Staffs.StaffItems.size(), 2u);
    EXPECT_EQ(Staffs.StaffCount, 2);
    EXPECT_EQ(Staffs.PlayerItems.size(), 2u);
    EXPECT_EQ(Staffs.PlayerCount, 2);
}

INSTANTIATE_TEST_SUITE_P(CutPoints, ShrinkingSaveGame, ::testing::ValuesIn(Cases),
                         [](const auto& test) { return std::string(test.param.Name); });

} // namespace
