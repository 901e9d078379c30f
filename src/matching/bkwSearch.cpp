#include "matching/bkwSearch.h"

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

// The criteria with their limits parsed once, before the pass.
struct TPreparedCriteria {
    const TSearchCriteria& Raw;
    std::int32_t AgeAbove;
    std::int32_t AgeBelow;
    std::int32_t Ability;
    std::int32_t Potential;
    bool UsesPlayerRecord;
    bool UsesRoles;

    explicit TPreparedCriteria(const TSearchCriteria& criteria)
        : Raw(criteria), AgeAbove(ParseLimit(criteria.AgeAboveText, DefaultAgeAbove)),
          AgeBelow(ParseLimit(criteria.AgeBelowText, DefaultAgeBelow)),
          Ability(ParseLimit(criteria.AbilityText, DefaultAbility)),
          Potential(ParseLimit(criteria.PotentialText, DefaultPotential)), UsesRoles(false) {
        for (bool role : criteria.Positions)
            UsesRoles = UsesRoles || role;
        UsesPlayerRecord = criteria.UseAbility || criteria.UsePotential || UsesRoles;
    }
};

bool IsEUNation(const TcmNations& nations, std::int32_t position) {
    const TNationRecord* nation = nations.At(position);
    return nation != nullptr && nation->IsEU();
}

bool MatchesStaffFields(const TPreparedCriteria& c, const TcmNations& nations,
                        const TStaffRecord& s) {
    const TSearchCriteria& raw = c.Raw;
    const std::int32_t age = s.Age();
    if (raw.UseAgeAbove && !(age >= c.AgeAbove))
        return false;
    if (raw.UseAgeBelow && !(age <= c.AgeBelow))
        return false;
    if (raw.FreeTransfer && !(s.FreeTransferMark() < 0))
        return false;
    if (raw.CheckNation) {
        const bool first = raw.SelectedNation == s.Nation();
        const bool second = raw.AllowSecondNation && raw.SelectedNation == s.SecondNation();
        if (!first && !second)
            return false;
    }
    if (raw.EUNation && !IsEUNation(nations, s.Nation()) && !IsEUNation(nations, s.SecondNation()))
        return false;
    return true;
}

bool MatchesPlayerFields(const TPreparedCriteria& c, const TPlayerRecord* p) {
    if (!c.UsesPlayerRecord)
        return true;
    // A player index past the player table fails every player criterion that is switched on.
    if (p == nullptr)
        return false;
    if (c.Raw.UseAbility && !(static_cast<std::int32_t>(p->Ability()) >= c.Ability))
        return false;
    if (c.Raw.UsePotential && !(static_cast<std::int32_t>(p->Potential()) >= c.Potential))
        return false;
    if (c.UsesRoles) {
        for (int role = 0; role < RoleCount; ++role)
            if (c.Raw.Positions[role] && !p->Fits(role))
                return false;
    }
    return true;
}

} // namespace

bool CollectMatches(const TSearchCriteria& criteria, const TcmNations& nations,
                    const TcmStaffs& staffs, TFoundStaff& foundStaff) {
    foundStaff.clear();
    const TPreparedCriteria prepared(criteria);
    const std::int32_t count = static_cast<std::int32_t>(staffs.StaffItems.size());
    for (std::int32_t i = 0; i < count; ++i) {
        const TStaffRecord& s = staffs.StaffItems[static_cast<std::size_t>(i)];
        const std::int32_t playerIndex = s.PlayerIndex();
        if (playerIndex < 0)
            continue;
        if (!MatchesStaffFields(prepared, nations, s))
            continue;
        if (!MatchesPlayerFields(prepared, staffs.PlayerAt(playerIndex)))
            continue;
        foundStaff.push_back(i);
    }
    return !foundStaff.empty();
}

} // namespace bkw
