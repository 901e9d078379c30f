#include "matching/bkwSearch.h"

#include <array>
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

// The criteria as plain values, with the limits parsed once before the pass. Copies, not
// references, so that the pass keeps them in registers while it appends.
struct TPreparedCriteria {
    bool UseAgeAbove, UseAgeBelow, FreeTransfer, CheckNation, AllowSecondNation, EUNation;
    bool UseAbility, UsePotential;
    std::int32_t AgeAbove, AgeBelow, Ability, Potential, SelectedNation;
    int RoleCount = 0; // the required roles, in Roles[0..RoleCount)
    std::array<int, bkw::RoleCount> Roles{};
    bool UsesPlayerRecord;

    explicit TPreparedCriteria(const TSearchCriteria& c)
        : UseAgeAbove(c.UseAgeAbove), UseAgeBelow(c.UseAgeBelow), FreeTransfer(c.FreeTransfer),
          CheckNation(c.CheckNation), AllowSecondNation(c.AllowSecondNation), EUNation(c.EUNation),
          UseAbility(c.UseAbility), UsePotential(c.UsePotential),
          AgeAbove(ParseLimit(c.AgeAboveText, DefaultAgeAbove)),
          AgeBelow(ParseLimit(c.AgeBelowText, DefaultAgeBelow)),
          Ability(ParseLimit(c.AbilityText, DefaultAbility)),
          Potential(ParseLimit(c.PotentialText, DefaultPotential)),
          SelectedNation(c.SelectedNation) {
        for (int role = 0; role < bkw::RoleCount; ++role)
            if (c.Positions[role])
                Roles[RoleCount++] = role;
        UsesPlayerRecord = UseAbility || UsePotential || RoleCount > 0;
    }
};

bool IsEUNation(const TcmNations& nations, std::int32_t position) {
    const TNationRecord* nation = nations.At(position);
    return nation != nullptr && nation->IsEU();
}

// Tests on switched-off criteria branch on a flag that is the same for every record, so they
// cost nothing; the tests on record fields combine with & and do not branch.
bool MatchesStaffFields(const TPreparedCriteria& c, const TcmNations& nations,
                        const TStaffRecord& s) {
    // Each field is read only when its criterion is on: the fields lie on different cache lines.
    bool ok = s.PlayerIndex() >= 0;
    if (c.UseAgeAbove)
        ok &= s.Age() >= c.AgeAbove;
    if (c.UseAgeBelow)
        ok &= s.Age() <= c.AgeBelow;
    if (c.FreeTransfer)
        ok &= s.FreeTransferMark() < 0;
    if (c.CheckNation)
        ok &= c.SelectedNation == s.Nation() ||
              (c.AllowSecondNation && c.SelectedNation == s.SecondNation());
    if (c.EUNation && ok)
        ok = IsEUNation(nations, s.Nation()) || IsEUNation(nations, s.SecondNation());
    return ok;
}

// A player index past the player table fails every player criterion that is switched on.
bool MatchesPlayerFields(const TPreparedCriteria& c, const TPlayerRecord* p) {
    if (p == nullptr)
        return false;
    bool ok = true;
    if (c.UseAbility)
        ok &= static_cast<std::int32_t>(p->Ability()) >= c.Ability;
    if (c.UsePotential)
        ok &= static_cast<std::int32_t>(p->Potential()) >= c.Potential;
    for (int k = 0; k < c.RoleCount; ++k)
        ok &= p->Fits(c.Roles[k]);
    return ok;
}

bool Matches(const TPreparedCriteria& c, const TcmNations& nations, const TcmStaffs& staffs,
             const TStaffRecord& s) {
    bool ok = MatchesStaffFields(c, nations, s);
    // The player record is a read elsewhere in memory: only for those still in the running.
    if (c.UsesPlayerRecord && ok)
        ok = MatchesPlayerFields(c, staffs.PlayerAt(s.PlayerIndex()));
    return ok;
}

} // namespace

bool CollectMatches(const TSearchCriteria& criteria, const TcmNations& nations,
                    const TcmStaffs& staffs, TFoundStaff& foundStaff) {
    const TPreparedCriteria prepared(criteria);
    const std::size_t count = staffs.StaffItems.size();
    // Room for every position, then each position is written and kept only when it matches: a
    // branch per record on whether it matched would be mispredicted about as often as not.
    foundStaff.resize(count);
    std::int32_t* out = foundStaff.data();
    const TStaffRecord* staff = staffs.StaffItems.data();
    std::size_t found = 0;
    for (std::size_t i = 0; i < count; ++i) {
        out[found] = static_cast<std::int32_t>(i);
        found += Matches(prepared, nations, staffs, staff[i]) ? 1 : 0;
    }
    foundStaff.resize(found);
    return found != 0;
}

} // namespace bkw
