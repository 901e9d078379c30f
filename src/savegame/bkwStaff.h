// The staff and player tables of a savegame.
#pragma once

#include "savegame/bkwCommon.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace bkw {

// One staff record, 110 bytes as stored in the savegame.
struct TStaffRecord : TRecordBytes<110> {
    using TRecordBytes::TRecordBytes;

    static constexpr std::size_t IdentityLength = 24;
    static constexpr std::size_t AgeOffset = 24;
    static constexpr std::size_t NationOffset = 26;
    static constexpr std::size_t SecondNationOffset = 30;
    static constexpr std::size_t FreeTransferMarkOffset = 57;
    static constexpr std::size_t PlayerIndexOffset = 97;

    const std::uint8_t* Identity() const { return Bytes.data(); }
    std::uint16_t Age() const { return U16At(AgeOffset); }
    std::int32_t Nation() const { return I32At(NationOffset); }
    std::int32_t SecondNation() const { return I32At(SecondNationOffset); }
    std::int32_t FreeTransferMark() const { return I32At(FreeTransferMarkOffset); }
    std::int32_t PlayerIndex() const { return I32At(PlayerIndexOffset); }
};

// The playing roles, in the order of the player record's role bytes. Unsigned, so that a role
// is an index into the role bytes, the captions and the criteria's Positions as it stands.
inline constexpr std::size_t RoleCount = 12;
enum TRole : std::uint8_t {
    roGoalkeeper,
    roSweeper,
    roDefender,
    roDefensiveMidfielder,
    roMidfielder,
    roAttackingMidfielder,
    roAttacker,
    roWingBack,
    roRightSide,
    roLeftSide,
    roCentral,
    roFreeRole,
};

inline constexpr std::array<TRole, RoleCount> AllRoles = {
    roGoalkeeper, roSweeper,
    roDefender,   roDefensiveMidfielder,
    roMidfielder, roAttackingMidfielder,
    roAttacker,   roWingBack,
    roRightSide,  roLeftSide,
    roCentral,    roFreeRole,
};

// The roles as the user sees them, in the same order.
inline constexpr std::array<std::string_view, RoleCount> RoleCaptions = {
    "Goalkeeper", "Sweeper",
    "Defender",   "Defensive Midfielder",
    "Midfielder", "Attacking Midfielder",
    "Attacker",   "Wing Back",
    "Right Side", "Left Side",
    "Central",    "Free Role",
};

// One player record, 70 bytes as stored in the savegame.
struct TPlayerRecord : TRecordBytes<70> {
    using TRecordBytes::TRecordBytes;

    static constexpr std::size_t AbilityOffset = 5;
    static constexpr std::size_t PotentialOffset = 7;
    static constexpr std::size_t PositionsOffset = 15;
    static constexpr std::uint8_t FitsRole = 20;

    std::uint16_t Ability() const { return U16At(AbilityOffset); }
    std::uint16_t Potential() const { return U16At(PotentialOffset); }
    // The role byte of a role (a TRole, or its index).
    std::uint8_t Position(std::size_t role) const { return Bytes[PositionsOffset + role]; }
    bool Fits(std::size_t role) const { return Position(role) == FitsRole; }
};

class TcmStaffs {
public:
    TTableArray<TStaffRecord> StaffItems;
    static constexpr std::int32_t StaffEntryOffset = 4300;
    static constexpr std::int32_t StaffRecordSize = static_cast<std::int32_t>(TStaffRecord::Size);
    std::int32_t StaffDataOffset = 0;
    std::int32_t StaffCount = 0;

    TTableArray<TPlayerRecord> PlayerItems;
    static constexpr std::int32_t PlayerEntryOffset = 5104;
    static constexpr std::int32_t PlayerRecordSize = static_cast<std::int32_t>(TPlayerRecord::Size);
    std::int32_t PlayerDataOffset = 0;
    std::int32_t PlayerCount = 0;

    // Loads the staff table, then the player table; the object changes only when both succeed.
    void Load(TSaveStream& stream);

    // The player record at a player position, or nullptr when it is outside the table.
    const TPlayerRecord* PlayerAt(std::int32_t position) const {
        if (position < 0 || static_cast<std::size_t>(position) >= PlayerItems.size())
            return nullptr;
        return &PlayerItems[static_cast<std::size_t>(position)];
    }
};

} // namespace bkw
