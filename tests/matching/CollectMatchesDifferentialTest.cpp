// CollectMatches against a plain loop that applies the criteria one by one, record by record,
// over random tables and random criteria. The values are drawn near the limits and table ends,
// so that every test is met by some records and failed by others.
#include "matching/bkwSearch.h"

#include "SaveGameBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

using bkw::TSearchCriteria;
using bkwtest::TTables;

constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Int32Max = std::numeric_limits<std::int32_t>::max();

bool IsEUNation(const bkw::TcmNations& nations, std::int32_t position) {
    const bkw::TNationRecord* nation = nations.At(position);
    return nation != nullptr && nation->EUStatus() == 2;
}

// Every criterion that is on, one after the other, in the plainest form.
bool PlainMatch(const TSearchCriteria& c, const TTables& t, const bkw::TStaffRecord& s) {
    bool ok = s.PlayerIndex() >= 0;
    if (c.UseAgeAbove)
        ok = ok && s.Age() >= bkw::ParseLimit(c.AgeAboveText, 10);
    if (c.UseAgeBelow)
        ok = ok && s.Age() <= bkw::ParseLimit(c.AgeBelowText, 90);
    if (c.FreeTransfer)
        ok = ok && s.FreeTransferMark() < 0;
    if (c.CheckNation && c.AllowSecondNation)
        ok = ok && (c.SelectedNation == s.Nation() || c.SelectedNation == s.SecondNation());
    if (c.CheckNation && !c.AllowSecondNation)
        ok = ok && c.SelectedNation == s.Nation();
    if (c.EUNation)
        ok = ok && (IsEUNation(t.Nations, s.Nation()) || IsEUNation(t.Nations, s.SecondNation()));
    const bkw::TPlayerRecord* p = t.Staffs.PlayerAt(s.PlayerIndex());
    if (c.UseAbility)
        ok = ok && p != nullptr && p->Ability() >= bkw::ParseLimit(c.AbilityText, 1);
    if (c.UsePotential)
        ok = ok && p != nullptr && p->Potential() >= bkw::ParseLimit(c.PotentialText, 1);
    for (std::size_t role = 0; role < bkw::RoleCount; ++role)
        if (c.Positions[role])
            ok = ok && p != nullptr && p->Position(role) == 20;
    return ok;
}

bkw::TFoundStaff PlainMatches(const TSearchCriteria& c, const TTables& t) {
    bkw::TFoundStaff found;
    for (std::size_t i = 0; i < t.Staffs.StaffItems.size(); ++i)
        if (PlainMatch(c, t, t.Staffs.StaffItems[i]))
            found.push_back(static_cast<std::int32_t>(i));
    return found;
}

// Draws from std::mt19937, whose sequence the standard fixes, without the distributions,
// whose results differ between standard libraries.
class TDraw {
public:
    explicit TDraw(std::uint32_t seed) : FEngine(seed) {}

    std::uint32_t Below(std::uint32_t bound) {
        return bound == 0 ? 0 : static_cast<std::uint32_t>(FEngine() % bound);
    }
    bool Chance(std::uint32_t percent) { return Below(100) < percent; }
    template <typename T> T OneOf(std::initializer_list<T> values) {
        return values.begin()[Below(static_cast<std::uint32_t>(values.size()))];
    }
    // A position in a table of `count` entries most of the time, otherwise one just outside it
    // or at the ends of the 32-bit range.
    std::int32_t Position(std::int32_t count, std::uint32_t outsidePercent) {
        if (count > 0 && !Chance(outsidePercent))
            return static_cast<std::int32_t>(Below(static_cast<std::uint32_t>(count)));
        return OneOf<std::int32_t>({-1, -2, count, count + 1, Int32Min, Int32Max});
    }
    std::uint16_t Rating(std::initializer_list<std::uint16_t> nearLimits) {
        return Chance(80) ? OneOf(nearLimits) : static_cast<std::uint16_t>(FEngine());
    }

private:
    std::mt19937 FEngine;
};

struct TTableShape {
    std::uint32_t Seed;
    std::int32_t Nations, Staff, Players;
};

void PrintTo(const TTableShape& shape, std::ostream* out) {
    *out << "seed " << shape.Seed << ", " << shape.Nations << " nations, " << shape.Staff
         << " staff, " << shape.Players << " players";
}

// Nations and players fitting every criterion lie in the spare capacity just past the tables'
// ends, where a bounds check that is off by one finds them.
template <typename TRecord>
void PlantPastTheEnd(bkw::TTableArray<TRecord>& items, const TRecord& record) {
    items.push_back(record);
    items.pop_back();
}

TTables RandomTables(const TTableShape& shape, TDraw& draw) {
    bkwtest::TSaveGameBuilder b;
    for (std::int32_t n = 0; n < shape.Nations; ++n) {
        b.AddNation("Nation " + std::to_string(n));
        b.Nations.back().Bytes[bkw::TNationRecord::EUStatusOffset] =
            draw.Chance(40) ? 2 : draw.OneOf<std::uint8_t>({0, 1, 3, 255});
    }
    for (std::int32_t p = 0; p < shape.Players; ++p) {
        b.AddPlayer({.Ability = draw.Rating({0, 1, 2, 49, 50, 51, 149, 150, 151, 65535}),
                     .Potential = draw.Rating({0, 1, 2, 119, 120, 121, 149, 150, 151, 65535})});
        // Mostly 20, so that several roles together still find players; the others differ
        // from 20 in one bit or by one.
        for (std::size_t role = 0; role < bkw::RoleCount; ++role)
            b.Players.back().Bytes[bkw::TPlayerRecord::PositionsOffset + role] =
                draw.Chance(75) ? 20 : draw.OneOf<std::uint8_t>({0, 4, 19, 21, 52, 148});
    }
    for (std::int32_t s = 0; s < shape.Staff; ++s)
        b.AddStaff(
            {.Age = draw.Rating({0, 9, 10, 11, 16, 20, 21, 22, 40, 90, 91, 32768, 65535}),
             .Nation = draw.Position(shape.Nations, 15),
             .SecondNation = draw.Position(shape.Nations, 30),
             .FreeTransferMark = draw.OneOf<std::int32_t>({-1, -5, 0, 1, Int32Min, Int32Max}),
             .PlayerIndex = draw.Position(shape.Players, 20)});

    TTables tables = b.Tables();
    bkwtest::TSaveGameBuilder extra;
    extra.AddNation("Past the end", true);
    extra.AddPlayer({.Ability = 65535, .Potential = 65535, .RolesFitted = 0x0FFF});
    // An empty table keeps no memory at all, so a read from it fails outright.
    if (!tables.Nations.Items.empty())
        PlantPastTheEnd(tables.Nations.Items, extra.Nations[0]);
    if (!tables.Staffs.PlayerItems.empty())
        PlantPastTheEnd(tables.Staffs.PlayerItems, extra.Players[0]);
    return tables;
}

std::string Limit(TDraw& draw) {
    return draw.OneOf<const char*>(
        {"",    "x",     "5 0",   " 21",   "+21",        "-3",          "0",         "1",
         "10",  "16",    "21",    "22",    "50",         " 150",        "150",       "90",
         "120", "32768", "65535", "65536", "2147483647", "-2147483648", "2147483648"});
}

TSearchCriteria RandomCriteria(std::int32_t nationCount, TDraw& draw) {
    TSearchCriteria c;
    c.UseAgeAbove = draw.Chance(35);
    c.AgeAboveText = Limit(draw);
    c.UseAgeBelow = draw.Chance(35);
    c.AgeBelowText = Limit(draw);
    c.FreeTransfer = draw.Chance(25);
    c.CheckNation = draw.Chance(25);
    c.AllowSecondNation = draw.Chance(50);
    c.SelectedNation = draw.Chance(15) ? -1 : draw.Position(nationCount, 10);
    c.EUNation = draw.Chance(25);
    c.UseAbility = draw.Chance(35);
    c.AbilityText = Limit(draw);
    c.UsePotential = draw.Chance(35);
    c.PotentialText = Limit(draw);
    const std::uint32_t rolePercent = draw.OneOf<std::uint32_t>({0, 0, 10, 30});
    for (bool& role : c.Positions)
        role = draw.Chance(rolePercent);
    return c;
}

constexpr int CriteriaPerTable = 300;

class CollectMatchesDifferential : public testing::TestWithParam<TTableShape> {};

// One result array serves every search, as the window keeps its FoundStaff: what one search
// left in it must not show in the next.
TEST_P(CollectMatchesDifferential, FindsWhatThePlainLoopFinds) {
    const TTableShape shape = GetParam();
    TDraw draw(shape.Seed);
    const TTables tables = RandomTables(shape, draw);
    const bkw::TFoundStaff everyPlayer = PlainMatches({}, tables);
    bkw::TFoundStaff found = {7, 3, 99};
    int partial = 0; // searches that found some players but not all
    for (int i = 0; i < CriteriaPerTable; ++i) {
        const TSearchCriteria criteria = RandomCriteria(shape.Nations, draw);
        const bkw::TFoundStaff expected = PlainMatches(criteria, tables);
        const bool any = bkw::CollectMatches(criteria, tables.Nations, tables.Staffs, found);
        ASSERT_EQ(found, expected) << "criteria " << i;
        ASSERT_EQ(any, !expected.empty()) << "criteria " << i;
        partial += !expected.empty() && expected != everyPlayer;
    }
    // Each larger table must have given searches whose result depends on the criteria.
    if (shape.Staff >= 100 && shape.Players > 0) {
        EXPECT_GE(partial, CriteriaPerTable / 4);
    }
}

// Small tables for the ends of the pass, tables without nations or players, and a few large
// ones.
const TTableShape Shapes[] = {
    {1, 5, 0, 0},        {2, 0, 40, 30},          {3, 4, 25, 0},     {4, 1, 1, 1},
    {5, 3, 15, 10},      {6, 3, 16, 12},          {7, 3, 17, 12},    {8, 6, 31, 20},
    {9, 6, 32, 20},      {10, 6, 33, 20},         {11, 6, 47, 40},   {12, 6, 49, 40},
    {13, 8, 65, 64},     {14, 40, 200, 150},      {15, 40, 300, 20}, {16, 250, 2000, 1300},
    {17, 2, 5000, 3000}, {18, 250, 20000, 14000},
};

INSTANTIATE_TEST_SUITE_P(Tables, CollectMatchesDifferential, testing::ValuesIn(Shapes),
                         [](const testing::TestParamInfo<TTableShape>& test) {
                             return "Seed" + std::to_string(test.param.Seed);
                         });

} // namespace
