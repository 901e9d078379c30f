#include "matching/bkwSearch.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <new>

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

// The limit texts, parsed once: they do not change while the pass runs.
struct TLimits {
    std::int32_t AgeAbove, AgeBelow, Ability, Potential;

    explicit TLimits(const TSearchCriteria& c)
        : AgeAbove(ParseLimit(c.AgeAboveText, DefaultAgeAbove)),
          AgeBelow(ParseLimit(c.AgeBelowText, DefaultAgeBelow)),
          Ability(ParseLimit(c.AbilityText, DefaultAbility)),
          Potential(ParseLimit(c.PotentialText, DefaultPotential)) {}
};

// A position outside the nation table is not an EU nation.
bool IsEUNation(const TcmNations& nations, std::int32_t position) {
    const TNationRecord* nation = nations.At(position);
    return nation != nullptr && nation->IsEU();
}

bool IsSelectedNation(const TSearchCriteria& c, const TStaffRecord& s) {
    return s.Nation() == c.SelectedNation ||
           (c.AllowSecondNation && s.SecondNation() == c.SelectedNation);
}

// The criteria read from the staff record itself; staff who are not players never match.
bool MeetsStaffCriteria(const TSearchCriteria& c, const TLimits& limits, const TcmNations& nations,
                        const TStaffRecord& s) {
    if (s.PlayerIndex() < 0)
        return false;
    if (c.UseAgeAbove && s.Age() < limits.AgeAbove)
        return false;
    if (c.UseAgeBelow && s.Age() > limits.AgeBelow)
        return false;
    if (c.FreeTransfer && s.FreeTransferMark() >= 0)
        return false;
    if (c.CheckNation && !IsSelectedNation(c, s))
        return false;
    if (c.EUNation && !IsEUNation(nations, s.Nation()) && !IsEUNation(nations, s.SecondNation()))
        return false;
    return true;
}

bool FitsRoles(const TSearchCriteria& c, const TPlayerRecord& p) {
    for (std::size_t role = 0; role < RoleCount; ++role)
        if (c.Positions[role] && !p.Fits(role))
            return false;
    return true;
}

bool UsesPlayerRecord(const TSearchCriteria& c) {
    return c.UseAbility || c.UsePotential ||
           std::find(c.Positions.begin(), c.Positions.end(), true) != c.Positions.end();
}

// The criteria read from the player record that the staff record's player index names.
bool MeetsPlayerCriteria(const TSearchCriteria& c, const TLimits& limits, const TcmStaffs& staffs,
                         const TStaffRecord& s) {
    const TPlayerRecord* p = staffs.PlayerAt(s.PlayerIndex());
    // A player index beyond the player table fails every player criterion that is on.
    if (p == nullptr)
        return false;
    if (c.UseAbility && p->Ability() < limits.Ability)
        return false;
    if (c.UsePotential && p->Potential() < limits.Potential)
        return false;
    return FitsRoles(c, *p);
}

} // namespace

bool CollectMatches(const TSearchCriteria& criteria, const TcmNations& nations,
                    const TcmStaffs& staffs, TFoundStaff& foundStaff) {
    const TLimits limits(criteria);
    const bool usesPlayerRecord = UsesPlayerRecord(criteria);
    foundStaff.clear();
    try {
        for (std::size_t i = 0; i < staffs.StaffItems.size(); ++i) {
            const TStaffRecord& s = staffs.StaffItems[i];
            if (MeetsStaffCriteria(criteria, limits, nations, s) &&
                (!usesPlayerRecord || MeetsPlayerCriteria(criteria, limits, staffs, s)))
                foundStaff.push_back(static_cast<std::int32_t>(i));
        }
    } catch (const std::bad_alloc&) {
        foundStaff.clear(); // no part of a search passes for its result
        throw;
    }
    return !foundStaff.empty();
}

} // namespace bkw
