/*
 * Checks CollectMatches against results worked out by hand for small fixed tables. TCriteria
 * builds the search, SquadTables and WideFieldTables build the records, and ExpectMatches runs the
 * search and compares both the list of staff positions and the returned flag. Two parameterized
 * suites walk through the case arrays, building their tables anew for each case. The expected
 * lists are positions in the staff table, so adding or moving a staff member in a table means
 * working out its cases again. The plain tests at the end cover the role bytes, a reused result
 * array and an empty staff table.
 */
#include "matching/bkwSearch.h"

#include "SaveGameBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bkw::roAttacker;
using bkw::roGoalkeeper;
using bkw::TRole;
using bkw::TSearchCriteria;

using bkwtest::TTables;

// Sets bit n for role n, the form RolesFitted takes; 0x0FFF elsewhere sets the lowest twelve bits.
// A role listed twice changes nothing, as the bits are OR-ed.
std::uint16_t RoleBits(std::initializer_list<TRole> roles) {
    std::uint16_t bits = 0;
    for (TRole role : roles)
        bits = static_cast<std::uint16_t>(bits | (1u << role));
    return bits;
}

// Criteria with one switched-on criterion added per call.
class TCriteria {
public:
    // Switch and text are set together, so a case cannot give a limit that is silently left off.
    // The text goes in as typed, since parsing it and falling back on bad input is part of what is
    // tested.
    TCriteria& AgeAbove(const std::string& text) {
        FValue.UseAgeAbove = true;
        FValue.AgeAboveText = text;
        return *this;
    }
    TCriteria& AgeBelow(const std::string& text) {
        FValue.UseAgeBelow = true;
        FValue.AgeBelowText = text;
        return *this;
    }
    TCriteria& FreeTransfer() {
        FValue.FreeTransfer = true;
        return *this;
    }
    TCriteria& Nation(std::int32_t selected) {
        FValue.CheckNation = true;
        FValue.SelectedNation = selected;
        return *this;
    }
    // Leaves CheckNation as it is: alone this must filter nothing, and only after Nation() does it
    // widen the search to the second nation.
    TCriteria& MayBeSecondNation() {
        FValue.AllowSecondNation = true;
        return *this;
    }
    // Sets the selection without switching the nation criterion on, which Nation() cannot do.
    TCriteria& Selected(std::int32_t selected) {
        FValue.SelectedNation = selected;
        return *this;
    }
    TCriteria& EUNation() {
        FValue.EUNation = true;
        return *this;
    }
    TCriteria& Ability(const std::string& text) {
        FValue.UseAbility = true;
        FValue.AbilityText = text;
        return *this;
    }
    TCriteria& Potential(const std::string& text) {
        FValue.UsePotential = true;
        FValue.PotentialText = text;
        return *this;
    }
    TCriteria& Role(TRole role) {
        FValue.Positions[role] = true;
        return *this;
    }
    TCriteria& AllRoles() {
        FValue.Positions.fill(true);
        return *this;
    }
    // Implicit, so that a chain of calls can stand directly in a TMatchCase. It returns a copy,
    // which outlives the temporary TCriteria.
    operator TSearchCriteria() const { return FValue; }

private:
    TSearchCriteria FValue;
};

// Leaves `record` in the spare capacity just past the end of `items`.
template <typename TRecord>
void PlantPastTheEnd(bkw::TTableArray<TRecord>& items, const TRecord& record) {
    // The size ends where it began, so a position equal to the size must still be refused although
    // a plausible record lies there.
    items.push_back(record);
    items.pop_back();
}

// Serves both as a record's missing nation and as a search with no nation selected; the two
// compare equal, and the cases rely on that.
constexpr std::int32_t NoNation = -1;
constexpr std::int32_t Int32Min = std::numeric_limits<std::int32_t>::min();

// Nations: 0 and 5 are EU (status 2); 1, 2, 3 and 4 carry the statuses 3, 0, 1 and 255.
// Staff, by position:
//   0  not a player (index -1)      age 25  nation 0   second 5   free transfer
//   1  GK+ATT  ability 50  pot 120  age 10  nation 0   second -1
//   2  GK      ability 49  pot 200  age 9   nation 1   second 0   free transfer
//   3  ATT     ability 150 pot 49   age 11  nation 2   second 1   free transfer (-5)
//   4  GK byte 19, ATT byte 21, ability 1, pot 1, age 90, nation 3, second 4
//   5  no role ability 0   pot 0    age 91  nation -1  second -1
//   6  all roles ability 100 pot 100 age 30 nation 99 (outside) second 5, free transfer
//   7  not a player (index INT32_MIN) age 10 nation 0  second -1  free transfer
//   8  player index just past the player table, age 25, nation -7, second just past the
//      nation table, free transfer (INT32_MIN)
// An EU nation and a player fitting every criterion sit in the arrays' spare capacity just past
// their ends, so a bounds check that is off by one finds them.
TTables SquadTables() {
    bkwtest::TSaveGameBuilder b;
    b.AddNation("England", true);
    b.AddNation("Brazil");
    b.AddNation("Norway");
    b.AddNation("Ghana");
    b.AddNation("Peru");
    b.AddNation("France", true);
    // AddNation offers only EU or not, so these statuses are written straight into the records.
    // With 0, 1, 3 and 255 present, a test such as "not zero" or "at least 2" in place of "equals
    // 2" would find too many staff.
    b.Nations[2].Bytes[bkw::TNationRecord::EUStatusOffset] = 0;
    b.Nations[3].Bytes[bkw::TNationRecord::EUStatusOffset] = 1;
    b.Nations[4].Bytes[bkw::TNationRecord::EUStatusOffset] = 255;

    b.AddStaff(
        {.Age = 25, .Nation = 0, .SecondNation = 5, .FreeTransferMark = -1, .PlayerIndex = -1});
    b.AddPlayingStaff(
        {.Age = 10, .Nation = 0, .SecondNation = NoNation},
        {.Ability = 50, .Potential = 120, .RolesFitted = RoleBits({roGoalkeeper, roAttacker})});
    b.AddPlayingStaff({.Age = 9, .Nation = 1, .SecondNation = 0, .FreeTransferMark = -1},
                      {.Ability = 49, .Potential = 200, .RolesFitted = RoleBits({roGoalkeeper})});
    b.AddPlayingStaff({.Age = 11, .Nation = 2, .SecondNation = 1, .FreeTransferMark = -5},
                      {.Ability = 150, .Potential = 49, .RolesFitted = RoleBits({roAttacker})});
    // The position is kept because this player's role bytes are changed further down.
    const std::int32_t nearMiss =
        b.AddPlayingStaff({.Age = 90, .Nation = 3, .SecondNation = 4, .FreeTransferMark = 1},
                          {.Ability = 1, .Potential = 1});
    b.AddPlayingStaff({.Age = 91, .Nation = NoNation, .SecondNation = NoNation},
                      {.Ability = 0, .Potential = 0});
    // Nation 99 lies far outside the six nations. The lookup must treat it as not EU and go on to
    // the second nation, 5, which is EU; so the EU search finds staff 6.
    b.AddPlayingStaff({.Age = 30, .Nation = 99, .SecondNation = 5, .FreeTransferMark = -1},
                      {.Ability = 100, .Potential = 100, .RolesFitted = 0x0FFF});
    // A second kind of non-player: a check for exactly -1 would wrongly let this one through,
    // while "index >= 0" refuses it.
    b.AddStaff({.Age = 10,
                .Nation = 0,
                .SecondNation = NoNation,
                .FreeTransferMark = -1,
                .PlayerIndex = Int32Min});
    // Must stay after the last nation and player are added, since the two sizes are taken here.
    // Both are 6, one past the last valid position 5. This staff member counts as a player because
    // the index is not negative, but has no player record, so ability, potential and role searches
    // must leave it out.
    b.AddStaff({.Age = 25,
                .Nation = -7,
                .SecondNation = static_cast<std::int32_t>(b.Nations.size()),
                .FreeTransferMark = Int32Min,
                .PlayerIndex = static_cast<std::int32_t>(b.Players.size())});

    // Goes from the staff position to the player index to the record, because staff 0 has no
    // player and the two numberings differ.
    bkw::TPlayerRecord& nearMissPlayer = b.Players[static_cast<std::size_t>(
        b.Staff[static_cast<std::size_t>(nearMiss)].PlayerIndex())];
    // Only 20 counts as fitting a role. 19 catches a test for "at most 20" and 21 one for "at
    // least 20"; staff 4 is in neither role's expected list.
    nearMissPlayer.Bytes[bkw::TPlayerRecord::PositionsOffset + roGoalkeeper] = 19;
    nearMissPlayer.Bytes[bkw::TPlayerRecord::PositionsOffset + roAttacker] = 21;
    TTables tables = b.Tables();
    // England has EU status 2, so staff 8, whose second nation is position 6, would turn up in the
    // EU search if that position were accepted.
    PlantPastTheEnd(tables.Nations.Items, b.Nations[0]);
    bkwtest::TSaveGameBuilder topPlayer;
    topPlayer.AddPlayer({.Ability = 65535, .Potential = 65535, .RolesFitted = 0x0FFF});
    PlantPastTheEnd(tables.Staffs.PlayerItems, topPlayer.Players[0]);
    return tables;
}

// Ages and ratings at the ends of the 16-bit range: 65535, 0x8000 and 0x7FFF.
TTables WideFieldTables() {
    // Staff 0, 1 and 2 hold 65535, 32768 and 32767 in age, ability and potential alike. Read as
    // signed 16-bit numbers the first two would be -1 and -32768.
    bkwtest::TSaveGameBuilder b;
    b.AddNation("England", true);
    for (const std::uint16_t value :
         {std::uint16_t{65535}, std::uint16_t{0x8000}, std::uint16_t{0x7FFF}})
        b.AddPlayingStaff({.Age = value}, {.Ability = value, .Potential = value});
    return b.Tables();
}

// Expected lists staff positions in ascending order, and the comparison is sensitive to order.
struct TMatchCase {
    std::string Name;
    TSearchCriteria Criteria;
    bkw::TFoundStaff Expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// raw bytes of the struct.
void PrintTo(const TMatchCase& c, std::ostream* out) {
    *out << c.Name;
}

// Neither check stops the test, so one run shows both a wrong list and a wrong flag. The flag must
// be true exactly when the list is not empty.
void ExpectMatches(const TTables& tables, const TMatchCase& c) {
    bkw::TFoundStaff found;
    const bool any = bkw::CollectMatches(c.Criteria, tables.Nations, tables.Staffs, found);
    EXPECT_EQ(found, c.Expected);
    EXPECT_EQ(any, !c.Expected.empty());
}

// GoogleTest takes only letters, digits and underscores here, and each name must be unique within
// its suite.
std::string CaseName(const testing::TestParamInfo<TMatchCase>& info) {
    return info.param.Name;
}

// Limits are inclusive: with "10" above and "10" below, only staff 1, aged 10, is left. Text that
// is no number falls back to 10 for the lower age, 90 for the upper and 1 for ratings, so ability
// "5 0" drops only staff 5, whose ability is 0. Ability "-3" passes even 0, yet staff 8 is missing
// because it has no player record. Staff 0 and 7 appear nowhere, not being players.
const TMatchCase SquadCases[] = {
    {"AllOff", TCriteria(), {1, 2, 3, 4, 5, 6, 8}},
    {"SecondNationModeAloneFiltersNothing",
     TCriteria().MayBeSecondNation().Selected(0),
     {1, 2, 3, 4, 5, 6, 8}},

    {"AgeAboveTen", TCriteria().AgeAbove("10"), {1, 3, 4, 5, 6, 8}},
    {"AgeBelowTen", TCriteria().AgeBelow("10"), {1, 2}},
    {"AgeAboveAndBelowTenFindsExactlyTen", TCriteria().AgeAbove("10").AgeBelow("10"), {1}},
    {"AgeBelowNinetyIncludesNinety", TCriteria().AgeBelow("90"), {1, 2, 3, 4, 6, 8}},
    {"AgeAboveNotANumberUsesTen", TCriteria().AgeAbove("5 0"), {1, 3, 4, 5, 6, 8}},
    {"AgeBelowEmptyUsesNinety", TCriteria().AgeBelow(""), {1, 2, 3, 4, 6, 8}},
    {"AgeAboveNegativePassesEveryAge", TCriteria().AgeAbove("-3"), {1, 2, 3, 4, 5, 6, 8}},
    {"AgeBelowNegativePassesNoAge", TCriteria().AgeBelow("-3"), {}},

    {"FreeTransfer", TCriteria().FreeTransfer(), {2, 3, 6, 8}},

    {"NationFirstOnly", TCriteria().Nation(0), {1}},
    {"NationFirstOrSecond", TCriteria().Nation(0).MayBeSecondNation(), {1, 2}},
    {"NationOnlySecondNeedsSecondMode", TCriteria().Nation(5), {}},
    {"NationOnlySecondInSecondMode", TCriteria().Nation(5).MayBeSecondNation(), {6}},
    {"NoNationSelectedMatchesNationMinusOne", TCriteria().Nation(NoNation), {5}},
    {"NoNationSelectedInSecondModeMatchesEitherMinusOne",
     TCriteria().Nation(NoNation).MayBeSecondNation(),
     {1, 5}},

    {"EUNationThroughEitherNation", TCriteria().EUNation(), {1, 2, 6}},

    {"AbilityFifty", TCriteria().Ability("50"), {1, 3, 6}},
    {"AbilityNotANumberUsesOne", TCriteria().Ability("5 0"), {1, 2, 3, 4, 6}},
    {"AbilityNegativeStillNeedsPlayerRecord", TCriteria().Ability("-3"), {1, 2, 3, 4, 5, 6}},
    {"PotentialHundredTwenty", TCriteria().Potential("120"), {1, 2}},
    {"PotentialEmptyUsesOne", TCriteria().Potential(""), {1, 2, 3, 4, 6}},

    {"Goalkeeper", TCriteria().Role(roGoalkeeper), {1, 2, 6}},
    {"Attacker", TCriteria().Role(roAttacker), {1, 3, 6}},
    {"GoalkeeperAndAttackerBothRequired", TCriteria().Role(roGoalkeeper).Role(roAttacker), {1, 6}},

    {"FreeTransferAndEU", TCriteria().FreeTransfer().EUNation(), {2, 6}},
    {"NationOrSecondAndAbility", TCriteria().Nation(0).MayBeSecondNation().Ability("50"), {1}},
    {"EveryCriterionOn",
     TCriteria()
         .AgeAbove("30")
         .AgeBelow("30")
         .FreeTransfer()
         .Nation(5)
         .MayBeSecondNation()
         .EUNation()
         .Ability("100")
         .Potential("100")
         .AllRoles(),
     {6}},
};

// The limit must be compared in more than 16 bits: 65536 cut to 16 bits would be 0 and pass
// everyone. Age at most -32768 finds none, whereas a signed reading would find staff 1.
const TMatchCase WideFieldCases[] = {
    {"AgeAboveMaxFindsMax", TCriteria().AgeAbove("65535"), {0}},
    {"AgeAbovePastMaxFindsNone", TCriteria().AgeAbove("65536"), {}},
    {"AgeTopBitIsNotASign", TCriteria().AgeAbove("32768"), {0, 1}},
    {"AgeBelowMostNegativeShortFindsNone", TCriteria().AgeBelow("-32768"), {}},
    {"AgeBelowMaxFindsAll", TCriteria().AgeBelow("65535"), {0, 1, 2}},
    {"AbilityMaxFindsMax", TCriteria().Ability("65535"), {0}},
    {"AbilityPastMaxFindsNone", TCriteria().Ability("65536"), {}},
    {"AbilityTopBitIsNotASign", TCriteria().Ability("32768"), {0, 1}},
    {"PotentialMaxFindsMax", TCriteria().Potential("65535"), {0}},
    {"PotentialPastMaxFindsNone", TCriteria().Potential("65536"), {}},
    {"PotentialTopBitIsNotASign", TCriteria().Potential("32768"), {0, 1}},
};

class SquadMatches : public testing::TestWithParam<TMatchCase> {};
TEST_P(SquadMatches, FindsExactlyTheseStaff) {
    ExpectMatches(SquadTables(), GetParam());
}
INSTANTIATE_TEST_SUITE_P(Criteria, SquadMatches, testing::ValuesIn(SquadCases), CaseName);

class WideFieldMatches : public testing::TestWithParam<TMatchCase> {};
TEST_P(WideFieldMatches, FindsExactlyTheseStaff) {
    ExpectMatches(WideFieldTables(), GetParam());
}
INSTANTIATE_TEST_SUITE_P(Limits, WideFieldMatches, testing::ValuesIn(WideFieldCases), CaseName);

// Player k fits role k only, so a role read from the wrong byte finds the wrong player.
TEST(CollectMatches, EachRoleIsReadFromItsOwnByte) {
    // Staff k is expected for role k, which holds as long as AllRoles lists the roles by value
    // from 0 and this builder gets no other staff.
    bkwtest::TSaveGameBuilder b;
    for (const TRole role : bkw::AllRoles)
        b.AddPlayingStaff({}, {.RolesFitted = RoleBits({role})});
    const TTables tables = b.Tables();
    for (const TRole role : bkw::AllRoles) {
        // The case below has an empty name, so this trace is what tells the roles apart in a
        // failure.
        SCOPED_TRACE("role " + std::to_string(role));
        ExpectMatches(tables, {"", TCriteria().Role(role), {int{role}}});
    }
}

TEST(CollectMatches, RebuildsFoundStaffFromEmptyOnEveryCall) {
    const TTables tables = SquadTables();
    // Starts with leftovers, one of them beyond the staff table, which must not survive the call.
    bkw::TFoundStaff found = {7, 3, 99};
    EXPECT_TRUE(bkw::CollectMatches({}, tables.Nations, tables.Staffs, found));
    EXPECT_EQ(found, (bkw::TFoundStaff{1, 2, 3, 4, 5, 6, 8}));

    // A parsed limit of -3 is below every unsigned age, so this search must also empty the list
    // left by the one before.
    const TSearchCriteria noAge = TCriteria().AgeBelow("-3");
    EXPECT_FALSE(bkw::CollectMatches(noAge, tables.Nations, tables.Staffs, found));
    EXPECT_TRUE(found.empty());
}

TEST(CollectMatches, EmptyStaffTableFindsNothing) {
    const TTables squad = SquadTables();
    // Only the staff table is empty; the nations stay filled, and the leftover 0 in the result
    // must still go.
    const bkw::TcmStaffs noStaff;
    bkw::TFoundStaff found = {0};
    EXPECT_FALSE(bkw::CollectMatches({}, squad.Nations, noStaff, found));
    EXPECT_TRUE(found.empty());
}

} // namespace
