#include "savegame/bkwStaff.h"

namespace bkw {

void TcmStaffs::Load(TSaveStream& stream) {
    const TTableHeader staff = ReadTableHeader(stream, StaffEntryOffset, StaffRecordSize, "staff");
    std::vector<TStaffRecord> staffItems = ReadRecords<TStaffRecord>(stream, staff, "staff");
    const TTableHeader players =
        ReadTableHeader(stream, PlayerEntryOffset, PlayerRecordSize, "player");
    PlayerItems = ReadRecords<TPlayerRecord>(stream, players, "player");
    StaffItems = std::move(staffItems);
    StaffDataOffset = staff.DataOffset;
    StaffCount = staff.Count;
    PlayerDataOffset = players.DataOffset;
    PlayerCount = players.Count;
}

} // namespace bkw
