/*
 * Reads the staff table and then the player table from one stream into locals before storing
 * either.
 */
#include "savegame/bkwStaff.h"

namespace bkw {

void TcmStaffs::Load(TSaveStream& stream) {
    TLoadedTable<TStaffRecord> staff = LoadTable<TStaffRecord>(stream, StaffEntryOffset, "staff");
    TLoadedTable<TPlayerRecord> players =
        LoadTable<TPlayerRecord>(stream, PlayerEntryOffset, "player");
    // Nothing is assigned until both reads are done, so staff and players never come from
    // different loads.
    StaffItems = std::move(staff.Items);
    StaffDataOffset = staff.Header.DataOffset;
    StaffCount = staff.Header.Count;
    PlayerItems = std::move(players.Items);
    PlayerDataOffset = players.Header.DataOffset;
    PlayerCount = players.Header.Count;
}

} // namespace bkw
