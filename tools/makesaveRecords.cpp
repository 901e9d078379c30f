/*
 * Builds synthetic nation, staff and player records by filling each one with random bytes and then
 * writing the known fields over that noise. Every choice is drawn from a generator handed to the
 * maker, so adding, removing or reordering a draw changes the bytes that follow. Nation and staff
 * makers carry state from record to record: names already used, and a shuffled list of player
 * positions that is dealt out as staff are made. Where several per-mille tests follow one another,
 * a later rate applies only to what the earlier tests left.
 */
#include "makesaveRecords.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

namespace bkw::makesave {
namespace {

// How often the less common values appear, in parts per thousand.
constexpr int EUMemberPerMille = 60;
constexpr int NoEUStatusPerMille = 700; // of the other nations; the rest get any byte but 2
constexpr int FullLengthNamePerMille = 25;
constexpr int AccentedNamePerMille = 150;
constexpr int TitledNamePerMille = 100;
constexpr int NoNationPerMille = 10;
constexpr int NationOutsidePerMille = 3;
constexpr int SecondNationPerMille = 140;
constexpr int SecondNationOutsidePerMille = 10;
constexpr int FreeTransferPerMille = 80;
constexpr int PastPlayerTablePerMille = 3; // of the staff without a player
constexpr int OtherNegativeIndexPerMille = 100;
constexpr int GoalkeeperPerMille = 110;
constexpr int FreeRolePerMille = 50;
constexpr int OddRoleValuePerMille = 30;
constexpr int PotentialBelowAbilityPerMille = 50;

constexpr int NegativeOutsidePerMille = 500; // of the out-of-table nation values

constexpr std::uint8_t NoEUStatus = 0;
constexpr std::int32_t NoNation = -1;
constexpr std::int32_t NotAPlayer = -1;
// Values past a table lie in count to count + 999.
constexpr std::int32_t OutOfTableSpan = 1000;
constexpr int YoungestAge = 15;
constexpr int OldestAge = 45;
constexpr int LowestRating = 1;
constexpr int HighestRating = 200;
constexpr int LowestRoleValue = 1;
// Bounds the search for an unused name, so a large nation count cannot make it loop forever.
constexpr int NameAttempts = 50;

// Starts, middles and ends give at most 24 * 12 * 15 = 4320 combinations. Pick draws by index, so
// changing the number or order of entries changes the names a seed yields.
constexpr std::array<std::string_view, 24> NameStarts = {
    "Al",  "Bel", "Cor", "Dra",  "El",  "Fen", "Gal", "Har", "Ist", "Jor", "Kar", "Lor",
    "Mar", "Nor", "Or",  "Quar", "Pal", "Ros", "Sal", "Tor", "Ul",  "Val", "Wes", "Zan"};
// The empty entry lets a start meet an end directly, as in "Mar" + "land".
constexpr std::array<std::string_view, 12> NameMiddles = {"",   "a",  "e",  "i",  "o",  "u",
                                                          "an", "en", "ar", "or", "ov", "el"};
constexpr std::array<std::string_view, 15> NameEnds = {"ia",   "land", "stan", "ova",  "ador",
                                                       "ea",   "ica",  "ania", "ile",  "mark",
                                                       "burg", "ine",  "esia", "aria", "onia"};
// Each title ends with its own space, so it can be put in front of a name as it is.
constexpr std::array<std::string_view, 7> NameTitles = {"North ", "South ", "East ",       "West ",
                                                        "New ",   "Upper ", "Republic of "};

// Plain letters and CP1252 letters with a diacritic that may stand in for them.
struct TAccent {
    char Plain;
    std::uint8_t Accented;
};
// A letter listed more than once is more likely to be accented: 'a' has three entries and 'o' two,
// the others one each.
constexpr std::array<TAccent, 10> Accents = {{{'e', 0xE9},
                                              {'o', 0xF6},
                                              {'a', 0xE1},
                                              {'a', 0xE5},
                                              {'u', 0xFC},
                                              {'i', 0xED},
                                              {'n', 0xF1},
                                              {'c', 0xE7},
                                              {'o', 0xF4},
                                              {'a', 0xE4}}};

// Positions 1 to 7 of the role bytes are the playing positions, 8 to 10 the sides.
constexpr std::array<TRole, 7> PlayingPositions = {
    roSweeper,  roDefender, roDefensiveMidfielder, roMidfielder, roAttackingMidfielder,
    roAttacker, roWingBack};
constexpr std::array<TRole, 3> Sides = {roRightSide, roLeftSide, roCentral};
// Neither limit may exceed the size of its array, or AddRoles would run out of choices to draw
// from.
constexpr int MostPositions = 2;
constexpr int MostSides = 2;

template <std::size_t N>
std::string_view Pick(TRandom& random, const std::array<std::string_view, N>& choices) {
    return choices[random.Below(N)];
}

// Two draws in separate statements: the order of evaluation inside one expression is
// unspecified, and the bytes must not depend on the compiler.
std::int64_t LowerOfTwo(TRandom& random, std::int64_t low, std::int64_t high) {
    const std::int64_t first = random.Between(low, high);
    const std::int64_t second = random.Between(low, high);
    return std::min(first, second);
}

std::int64_t MeanOfTwo(TRandom& random, std::int64_t low, std::int64_t high) {
    const std::int64_t first = random.Between(low, high);
    const std::int64_t second = random.Between(low, high);
    // The mean gathers values around the middle of the range. Adding 1 rounds halves up for
    // non-negative sums: 15 and 18 give 34 / 2 = 17.
    return (first + second + 1) / 2;
}

// A nation position that favours the low end, as a few nations supply most staff.
std::int32_t SkewedNation(TRandom& random, std::int32_t nationCount) {
    // Needs at least one nation, since the range would otherwise be empty; callers test for zero
    // first. With four nations and even draws, positions 0 to 3 come up 7, 5, 3 and 1 times in 16.
    return static_cast<std::int32_t>(LowerOfTwo(random, 0, nationCount - 1));
}

// Drawing again, rather than shifting the excluded value, keeps the other 255 values equally
// likely. The number of draws therefore varies.
std::uint8_t ByteOtherThan(TRandom& random, std::uint8_t excluded) {
    std::uint8_t value = random.Byte();
    while (value == excluded)
        value = random.Byte();
    return value;
}

// A random value in [INT32_MIN, -2].
std::int32_t OtherNegative(TRandom& random) {
    return static_cast<std::int32_t>(random.Between(std::numeric_limits<std::int32_t>::min(), -2));
}

// Draws `most` or fewer distinct roles from `choices`, at least one.
template <std::size_t N>
void AddRoles(TRandom& random, std::array<TRole, N> choices, int most, std::vector<TRole>& roles) {
    const auto wanted = static_cast<std::size_t>(random.Between(1, most));
    for (std::size_t i = 0; i < wanted; ++i) {
        // One step of a partial shuffle: slot i receives a random entry from i to N - 1, so no
        // role can be chosen twice. The array is a by-value copy, which leaves the shared constant
        // table unchanged.
        std::swap(choices[i], choices[i + random.Below(N - i)]);
        roles.push_back(choices[i]);
    }
}

} // namespace

void StoreU16(std::uint8_t* out, std::uint16_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
}

void StoreI32(std::uint8_t* out, std::int32_t value) {
    // Shifting the unsigned form keeps the two's complement pattern, so -2 is stored as FE FF FF
    // FF.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

// Nations

TNationMaker::TNationMaker(TRandom random, std::int32_t nationCount) : FRandom(random) {
    // Exactly one nation gets an empty name. With no nations nothing is drawn and the position
    // stays -1, which matches no record.
    if (nationCount > 0)
        FEmptyNamePosition =
            static_cast<std::int32_t>(FRandom.Below(static_cast<std::uint64_t>(nationCount)));
}

TNationRecord TNationMaker::Make(std::int32_t position) {
    TNationRecord record;
    FRandom.Fill(record.Bytes.data(), record.Bytes.size());

    // The empty name bypasses UniqueName, so it uses no draws and is not entered among the used
    // names.
    const std::string name = position == FEmptyNamePosition ? std::string() : UniqueName();
    std::uint8_t* field = &record.Bytes[TNationRecord::NameOffset];
    // The copy has no length check, so NameLength must hold the longest ordinary name: 12 + 4 + 2
    // + 4 = 22 bytes with a title. Bytes after the terminating zero keep their random fill.
    std::copy(name.begin(), name.end(), field);
    if (name.size() < TNationRecord::NameLength)
        field[name.size()] = 0;

    record.Bytes[TNationRecord::EUStatusOffset] = EUStatusValue();
    return record;
}

// Of 1000 nations about 60 are members, 700 per mille of the other 940 (658) get zero, and the
// last 282 get any byte but the member value, zero included.
std::uint8_t TNationMaker::EUStatusValue() {
    if (FRandom.Chance(EUMemberPerMille))
        return TNationRecord::EUMember;
    if (FRandom.Chance(NoEUStatusPerMille))
        return NoEUStatus;
    return ByteOtherThan(FRandom, TNationRecord::EUMember);
}

std::string TNationMaker::UniqueName() {
    std::string name;
    for (int attempt = 0; attempt < NameAttempts; ++attempt) {
        if (FRandom.Chance(FullLengthNamePerMille)) {
            name = FullLengthName();
        } else {
            name = BaseName();
            if (FRandom.Chance(TitledNamePerMille))
                name.insert(0, Pick(FRandom, NameTitles));
        }
        // The accent goes in before the uniqueness test, so a plain name and its accented form
        // count as two names.
        if (FRandom.Chance(AccentedNamePerMille))
            AddAccent(name);
        // The insert reports false for a name already used, which starts another attempt. After
        // the last attempt the name is returned even if it is a duplicate.
        if (FUsedNames.insert(name).second)
            break;
    }
    return name;
}

// Exactly as long as the name field, so the name has no terminating zero.
std::string TNationMaker::FullLengthName() {
    std::string name(Pick(FRandom, NameTitles));
    name += BaseName();
    while (name.size() < TNationRecord::NameLength) {
        name += ' ';
        name += BaseName();
    }
    name.resize(TNationRecord::NameLength);
    // The cut can fall right after a separator. Replacing that space keeps the full length without
    // ending the name in a blank.
    if (name.back() == ' ')
        name.back() = 'a';
    return name;
}

std::string TNationMaker::BaseName() {
    std::string name(Pick(FRandom, NameStarts));
    name += Pick(FRandom, NameMiddles);
    name += Pick(FRandom, NameEnds);
    return name;
}

// Collects every pair of letter position and possible accent, then draws one pair. "Marland" has
// two a's with three accents each and one n, so 7 candidates. Matching is case-sensitive, so
// capitals stay plain, and one byte replaces one byte, so the length never changes.
void TNationMaker::AddAccent(std::string& name) {
    std::vector<std::pair<std::size_t, std::uint8_t>> candidates;
    for (std::size_t i = 0; i < name.size(); ++i)
        for (const TAccent& accent : Accents)
            if (name[i] == accent.Plain)
                candidates.emplace_back(i, accent.Accented);
    // Without a matching letter the name stays as it is, and no draw from an empty range is made.
    if (candidates.empty())
        return;
    const auto& [at, accented] = candidates[FRandom.Below(candidates.size())];
    name[at] = static_cast<char>(accented);
}

// Staff

TStaffMaker::TStaffMaker(TRandom random, TRandom pairing, std::int32_t nationCount,
                         std::int32_t staffCount, std::int32_t playerCount)
    : FRandom(random), FPairing(pairing), FNationCount(nationCount), FStaffCount(staffCount),
      FPlayerCount(playerCount) {
    // Shuffles only as many slots as there will be playing staff, then drops the rest. With 3
    // staff and 5 players, three swaps settle slots 0 to 2 and two players remain without staff.
    // The draws come from FPairing, so the pairing does not disturb the record bytes.
    const auto playing = static_cast<std::size_t>(std::min(staffCount, playerCount));
    FPlayerOrder.resize(static_cast<std::size_t>(playerCount));
    std::iota(FPlayerOrder.begin(), FPlayerOrder.end(), 0);
    for (std::size_t i = 0; i < playing; ++i)
        std::swap(FPlayerOrder[i], FPlayerOrder[i + FPairing.Below(FPlayerOrder.size() - i)]);
    FPlayerOrder.resize(playing);
}

TStaffRecord TStaffMaker::Make(std::int32_t position) {
    TStaffRecord record;
    // The fill must come first, as it would wipe out any field stored before it.
    FRandom.Fill(record.Bytes.data(), record.Bytes.size());
    std::uint8_t* bytes = record.Bytes.data();

    StoreI32(bytes, position); // the identity starts with a unique staff number
    const auto age = MeanOfTwo(FRandom, YoungestAge, OldestAge);
    StoreU16(bytes + TStaffRecord::AgeOffset, static_cast<std::uint16_t>(age));
    StoreI32(bytes + TStaffRecord::NationOffset, NationValue());
    StoreI32(bytes + TStaffRecord::SecondNationOffset, SecondNationValue());
    StoreI32(bytes + TStaffRecord::FreeTransferMarkOffset, FreeTransferMarkValue());
    // Takes the next player from the shuffled list when this one plays, so it must run exactly
    // once per staff record.
    StoreI32(bytes + TStaffRecord::PlayerIndexOffset, PlayerIndexValue(position));
    return record;
}

std::int32_t TStaffMaker::NationValue() {
    // An empty table is tested first, because SkewedNation cannot draw from it.
    if (FNationCount == 0 || FRandom.Chance(NoNationPerMille))
        return NoNation;
    if (FRandom.Chance(NationOutsidePerMille))
        return OutOfNationTable();
    return SkewedNation(FRandom, FNationCount);
}

std::int32_t TStaffMaker::SecondNationValue() {
    // This test precedes the one for an empty table, so values outside the table occur even when
    // there are no nations. About 10 in 1000 end here, and 140 per mille of the other 990 (some
    // 139) get a real second nation.
    if (FRandom.Chance(SecondNationOutsidePerMille))
        return OutOfNationTable();
    if (FNationCount == 0 || !FRandom.Chance(SecondNationPerMille))
        return NoNation;
    return SkewedNation(FRandom, FNationCount);
}

// Half past the end of the nation table, half another negative value than -1.
std::int32_t TStaffMaker::OutOfNationTable() {
    if (FRandom.Chance(NegativeOutsidePerMille))
        return OtherNegative(FRandom);
    // With 200 nations this gives 200 to 1199.
    return FNationCount + static_cast<std::int32_t>(FRandom.Below(OutOfTableSpan));
}

// Negative marks a free transfer; the other values are arbitrary.
std::int32_t TStaffMaker::FreeTransferMarkValue() {
    // Clearing the top bit leaves 0 to INT32_MAX, which is non-negative as a signed value.
    const std::uint32_t bits = FRandom.Word32() & 0x7FFFFFFFu;
    if (!FRandom.Chance(FreeTransferPerMille))
        return static_cast<std::int32_t>(bits);
    // Maps 0 to -1 and INT32_MAX to INT32_MIN, so the result is always negative and cannot
    // overflow. Plain negation would leave 0 unmarked.
    return -1 - static_cast<std::int32_t>(bits);
}

// Chooses exactly min(staff, players) playing staff spread over the table (selection sampling),
// each with a player position of its own.
std::int32_t TStaffMaker::PlayerIndexValue(std::int32_t position) {
    // Counts this record too, so it is at least 1 for a valid position. With 4 staff and 2 players
    // the first plays with chance 2/4, and then the second with 1/3 or 2/3. Once the two counts
    // are equal everyone left plays; once no players are left, nobody does. Skipping or repeating
    // a position would break the exact total.
    const auto staffLeft = static_cast<std::uint64_t>(FStaffCount - position);
    const std::uint64_t playersLeft = FPlayerOrder.size() - FPlayersTaken;
    if (FPairing.Below(staffLeft) < playersLeft)
        return FPlayerOrder[FPlayersTaken++];
    return NotPlayingValue();
}

// Of 1000 staff who do not play, about 3 point past the player table, 100 hold another negative
// value and the other 897 hold -1.
std::int32_t TStaffMaker::NotPlayingValue() {
    if (FRandom.Chance(PastPlayerTablePerMille))
        return FPlayerCount + static_cast<std::int32_t>(FRandom.Below(OutOfTableSpan));
    if (FRandom.Chance(OtherNegativeIndexPerMille))
        return OtherNegative(FRandom);
    return NotAPlayer;
}

// Players

TPlayerRecord TPlayerMaker::Make() {
    TPlayerRecord record;
    FRandom.Fill(record.Bytes.data(), record.Bytes.size());
    std::uint8_t* bytes = record.Bytes.data();

    // Most players are ordinary: the ability leans towards the low end.
    const auto ability = LowerOfTwo(FRandom, LowestRating, HighestRating);
    // Both ranges include the ability itself. For ability 120 the potential is usually drawn from
    // 120 to 200, and in 50 of 1000 cases from 1 to 120.
    const auto potential = FRandom.Chance(PotentialBelowAbilityPerMille)
                               ? FRandom.Between(LowestRating, ability)
                               : FRandom.Between(ability, HighestRating);
    StoreU16(bytes + TPlayerRecord::AbilityOffset, static_cast<std::uint16_t>(ability));
    StoreU16(bytes + TPlayerRecord::PotentialOffset, static_cast<std::uint16_t>(potential));

    std::uint8_t* positions = bytes + TPlayerRecord::PositionsOffset;
    // Gives every role a value other than FitsRole first; the next loop then marks the chosen
    // ones. In the reverse order the marks would be overwritten.
    for (std::size_t role = 0; role < RoleCount; ++role)
        positions[role] = NotFittingValue();
    for (const TRole role : FittingRoles())
        positions[role] = TPlayerRecord::FitsRole;
    return record;
}

// A goalkeeper, or one or two playing positions on one or two sides, sometimes a free role.
std::vector<TRole> TPlayerMaker::FittingRoles() {
    std::vector<TRole> roles;
    // A goalkeeper gets no other position, side or free role. Anyone else ends with two to five
    // roles.
    if (FRandom.Chance(GoalkeeperPerMille)) {
        roles.push_back(roGoalkeeper);
        return roles;
    }
    AddRoles(FRandom, PlayingPositions, MostPositions, roles);
    AddRoles(FRandom, Sides, MostSides, roles);
    if (FRandom.Chance(FreeRolePerMille))
        roles.push_back(roFreeRole);
    return roles;
}

// Mostly a rating below the top one, sometimes any other byte.
std::uint8_t TPlayerMaker::NotFittingValue() {
    // The odd values may include 0 and bytes above FitsRole, but never FitsRole itself, so a role
    // reads as fitting only when FittingRoles chose it.
    if (FRandom.Chance(OddRoleValuePerMille))
        return ByteOtherThan(FRandom, TPlayerRecord::FitsRole);
    return static_cast<std::uint8_t>(FRandom.Between(LowestRoleValue, TPlayerRecord::FitsRole - 1));
}

} // namespace bkw::makesave
