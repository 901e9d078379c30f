// Search criteria and the matching pass over the staff table.
#pragma once

#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bkw {

inline constexpr std::int32_t DefaultAgeAbove = 10;
inline constexpr std::int32_t DefaultAgeBelow = 90;
inline constexpr std::int32_t DefaultAbility = 1;
inline constexpr std::int32_t DefaultPotential = 1;

// What the user is told when no player matched.
inline const std::string NoneFoundText = "None found";

struct TSearchCriteria {
    bool UseAgeAbove = false;
    std::string AgeAboveText;
    bool UseAgeBelow = false;
    std::string AgeBelowText;
    bool FreeTransfer = false;
    bool CheckNation = false;
    bool AllowSecondNation = false;
    std::int32_t SelectedNation = -1;
    bool EUNation = false;
    bool UseAbility = false;
    std::string AbilityText;
    bool UsePotential = false;
    std::string PotentialText;
    std::array<bool, RoleCount> Positions{};
};

// Staff positions of the matches, ascending and without repeats.
using TFoundStaff = std::vector<std::int32_t>;

// A limit text: leading spaces, an optional sign, then decimal digits to the end. Anything else,
// an empty text or a value outside the signed 32-bit range gives `fallback`.
std::int32_t ParseLimit(std::string_view text, std::int32_t fallback);

// Rebuilds `foundStaff` with every staff position that is a player meeting all criteria that
// are switched on, in staff-table order. Returns true when at least one matched. Raises
// std::bad_alloc when `foundStaff` cannot grow; it is then empty.
bool CollectMatches(const TSearchCriteria& criteria, const TcmNations& nations,
                    const TcmStaffs& staffs, TFoundStaff& foundStaff);

} // namespace bkw
