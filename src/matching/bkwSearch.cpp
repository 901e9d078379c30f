#include "matching/bkwSearch.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace bkw {

std::int32_t ParseLimit(std::string_view text, std::int32_t fallback) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size())
        return fallback;

    // Accumulate as a negative number so that the most negative 32-bit value fits.
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            return fallback;
        value = value * 10 - (c - '0');
        if (value < lowest)
            return fallback;
    }
    if (!negative) {
        value = -value;
        if (value > std::numeric_limits<std::int32_t>::max())
            return fallback;
    }
    return static_cast<std::int32_t>(value);
}

namespace {

constexpr std::int32_t Lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t Highest = std::numeric_limits<std::int32_t>::max();

// The criteria as plain values, parsed once before the passes. A limit that is switched off
// becomes one that every zero-extended 16-bit field meets, so that its test needs no branch.
struct TPreparedCriteria {
    std::int32_t AgeAbove, AgeBelow, Ability, Potential, SelectedNation;
    bool TestAge, FreeTransfer, CheckNation, AllowSecondNation, EUNation;
    // The role bytes that must be exactly 20, as masks over the three 4-byte groups
    // Positions[0..3], [4..7] and [8..11], loaded little-endian.
    std::array<std::uint32_t, 3> RoleMasks{};
    bool UsesStaffFields, UsesPlayerRecord;

    explicit TPreparedCriteria(const TSearchCriteria& c)
        : AgeAbove(c.UseAgeAbove ? ParseLimit(c.AgeAboveText, DefaultAgeAbove) : Lowest),
          AgeBelow(c.UseAgeBelow ? ParseLimit(c.AgeBelowText, DefaultAgeBelow) : Highest),
          Ability(c.UseAbility ? ParseLimit(c.AbilityText, DefaultAbility) : Lowest),
          Potential(c.UsePotential ? ParseLimit(c.PotentialText, DefaultPotential) : Lowest),
          SelectedNation(c.SelectedNation), TestAge(c.UseAgeAbove || c.UseAgeBelow),
          FreeTransfer(c.FreeTransfer), CheckNation(c.CheckNation),
          AllowSecondNation(c.AllowSecondNation), EUNation(c.EUNation) {
        bool anyRole = false;
        for (std::size_t role = 0; role < bkw::RoleCount; ++role) {
            if (c.Positions[role]) {
                RoleMasks[role / 4] |= std::uint32_t{0xFF} << (8 * (role % 4));
                anyRole = true;
            }
        }
        UsesStaffFields = TestAge || FreeTransfer || CheckNation || EUNation;
        UsesPlayerRecord = c.UseAbility || c.UsePotential || anyRole;
    }
};

// The search runs in two passes over a list of candidates, the room of FoundStaff. Each pass
// writes every position it looks at and advances only past those that pass, so no branch
// depends on a record: a branch on whether a record matched would be mispredicted about as
// often as not.
// 1. The staff records, in table order: every record is read, so this pass streams the table.
// 2. The player records that the candidates name, which lie at random places in their table.

// Appends `position` to `out` and advances `kept` past it when `keep` holds.
void AppendIf(bool keep, std::size_t position, std::int32_t* out, std::size_t& kept) {
    out[kept] = static_cast<std::int32_t>(position);
    kept += keep;
}

// The first pass when no staff criterion is on: the player index alone. The compiler vectorizes
// a loop over one 8- or 16-bit field of the records, not one over a 32-bit field at a stride of
// 110 bytes, so the sign is read from the index's top byte, and a block of records is marked
// before its marked positions are appended.
constexpr std::size_t BlockRecords = 128;

bool IsNegativeI32(const std::uint8_t* field) {
    return field[3] >= 0x80; // the top byte, little-endian
}

std::size_t CollectPlayers(const TcmStaffs& staffs, std::int32_t* out) {
    const std::size_t count = staffs.StaffItems.size();
    std::size_t kept = 0;
    std::array<std::uint8_t, BlockRecords> isPlayer;
    for (std::size_t first = 0; first < count; first += BlockRecords) {
        const TStaffRecord* block = &staffs.StaffItems[first];
        const std::size_t n = std::min(BlockRecords, count - first);
        for (std::size_t i = 0; i < n; ++i)
            isPlayer[i] = !IsNegativeI32(&block[i].Bytes[TStaffRecord::PlayerIndexOffset]);
        for (std::size_t i = 0; i < n; ++i)
            AppendIf(isPlayer[i], first + i, out, kept);
    }
    return kept;
}

// A position outside the nation table reads the first record and is then refused, so that the
// test needs no branch on the record. The table must not be empty.
bool IsEUNation(const TNationRecord* nations, std::uint32_t count, std::int32_t position) {
    const bool inTable = static_cast<std::uint32_t>(position) < count;
    const std::uint32_t index = inTable ? static_cast<std::uint32_t>(position) : 0;
    return inTable & nations[index].IsEU();
}

// The first pass with staff criteria: the tests of each record combined with &. A switched-off
// criterion is a branch on a flag that is the same for every record, so it is always
// predicted, and its field is not read.
std::size_t CollectStaffMatches(const TPreparedCriteria& c, const TcmNations& nations,
                                const TcmStaffs& staffs, std::int32_t* out) {
    const TStaffRecord* staff = staffs.StaffItems.data();
    const std::size_t count = staffs.StaffItems.size();
    const TNationRecord* nationItems = nations.Items.data();
    const auto nationCount = static_cast<std::uint32_t>(nations.Items.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const TStaffRecord& s = staff[i];
        bool ok = s.PlayerIndex() >= 0;
        if (c.TestAge) {
            const std::int32_t age = s.Age();
            ok &= (age >= c.AgeAbove) & (age <= c.AgeBelow);
        }
        if (c.FreeTransfer)
            ok &= s.FreeTransferMark() < 0;
        if (c.CheckNation) {
            const bool first = s.Nation() == c.SelectedNation;
            const bool second = c.AllowSecondNation & (s.SecondNation() == c.SelectedNation);
            ok &= first | second;
        }
        if (c.EUNation) {
            const bool first = IsEUNation(nationItems, nationCount, s.Nation());
            const bool second = IsEUNation(nationItems, nationCount, s.SecondNation());
            ok &= first | second;
        }
        AppendIf(ok, i, out, kept);
    }
    return kept;
}

void Prefetch(const void* address) {
#if defined(__GNUC__)
    __builtin_prefetch(address);
#else
    (void)address;
#endif
}

// How many candidates ahead the second pass asks for a player record.
constexpr std::size_t PrefetchDistance = 16;

std::int32_t PlayerIndexOf(const TcmStaffs& staffs, std::int32_t staffPosition) {
    return staffs.StaffItems[static_cast<std::size_t>(staffPosition)].PlayerIndex();
}

bool InPlayerTable(const TcmStaffs& staffs, std::int32_t playerIndex) {
    return static_cast<std::uint32_t>(playerIndex) < staffs.PlayerItems.size();
}

// The player record at `playerIndex`, or the first one when the index lies outside the player
// table, so that reading it needs no branch. The table must not be empty.
const TPlayerRecord& PlayerOrFirst(const TcmStaffs& staffs, std::int32_t playerIndex) {
    const bool inTable = InPlayerTable(staffs, playerIndex);
    return staffs.PlayerItems[inTable ? static_cast<std::size_t>(playerIndex) : 0];
}

// Role k is byte k of Positions: each group of four is tested at once against its mask.
bool FitsRoles(const TPreparedCriteria& c, const TPlayerRecord& p) {
    constexpr std::uint32_t EveryByteFits = 0x01010101u * TPlayerRecord::FitsRole;
    const std::uint8_t* positions = &p.Bytes[TPlayerRecord::PositionsOffset];
    bool ok = true;
    for (std::size_t group = 0; group < c.RoleMasks.size(); ++group)
        ok &= ((LoadU32(positions + 4 * group) ^ EveryByteFits) & c.RoleMasks[group]) == 0;
    return ok;
}

// The second pass keeps, in place and in order, the candidates whose player records meet the
// player criteria. Each player record is asked for well before it is read, and the candidate's
// staff record, whose player index locates it, twice as far ahead. A player index outside the
// player table fails every player criterion that is switched on. The player table must not be
// empty.
std::size_t KeepPlayerMatches(const TPreparedCriteria& c, const TcmStaffs& staffs,
                              std::int32_t* candidates, std::size_t count) {
    const std::size_t last = count - 1;
    std::size_t kept = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const std::int32_t further = candidates[std::min(j + 2 * PrefetchDistance, last)];
        Prefetch(&staffs.StaffItems[static_cast<std::size_t>(further)]
                      .Bytes[TStaffRecord::PlayerIndexOffset]);
        const TPlayerRecord& ahead = PlayerOrFirst(
            staffs, PlayerIndexOf(staffs, candidates[std::min(j + PrefetchDistance, last)]));
        Prefetch(&ahead.Bytes[TPlayerRecord::AbilityOffset]);
        Prefetch(&ahead.Bytes[TPlayerRecord::PositionsOffset + bkw::RoleCount - 1]);

        const std::int32_t position = candidates[j];
        const std::int32_t playerIndex = PlayerIndexOf(staffs, position);
        const TPlayerRecord& p = PlayerOrFirst(staffs, playerIndex);
        const bool inTable = InPlayerTable(staffs, playerIndex);
        const bool ability = static_cast<std::int32_t>(p.Ability()) >= c.Ability;
        const bool potential = static_cast<std::int32_t>(p.Potential()) >= c.Potential;
        const bool roles = FitsRoles(c, p);
        const bool ok = inTable & ability & potential & roles;
        AppendIf(ok, static_cast<std::size_t>(position), candidates, kept);
    }
    return kept;
}

} // namespace

bool CollectMatches(const TSearchCriteria& criteria, const TcmNations& nations,
                    const TcmStaffs& staffs, TFoundStaff& foundStaff) {
    const TPreparedCriteria c(criteria);
    // With no nation table no one has an EU nation; with no player table no one passes a
    // player criterion.
    if ((c.EUNation && nations.Items.empty()) ||
        (c.UsesPlayerRecord && staffs.PlayerItems.empty())) {
        foundStaff.clear();
        return false;
    }
    // Room for every position; each one is written before it is kept, so the room is not
    // cleared first (TFoundStaff's allocator leaves it unset).
    foundStaff.resize(staffs.StaffItems.size());
    std::int32_t* candidates = foundStaff.data();
    std::size_t found = c.UsesStaffFields ? CollectStaffMatches(c, nations, staffs, candidates)
                                          : CollectPlayers(staffs, candidates);
    if (found != 0 && c.UsesPlayerRecord)
        found = KeepPlayerMatches(c, staffs, candidates, found);
    foundStaff.resize(found);
    return found != 0;
}

} // namespace bkw
