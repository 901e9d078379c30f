/*
 * Loads the nation table through a local, so a failed read leaves the members alone, and cuts
 * names out of the raw records.
 */
#include "savegame/bkwNation.h"

#include <algorithm>

namespace bkw {

std::string TNationRecord::Name() const {
    const auto first = Bytes.begin() + NameOffset;
    // A name that fills the field has no zero byte; the search then ends at `first + NameLength`
    // and all 26 bytes are taken.
    const auto last = std::find(first, first + NameLength, std::uint8_t{0});
    return std::string(first, last);
}

void TcmNations::Load(TSaveStream& stream) {
    TLoadedTable<TNationRecord> nations = LoadTable<TNationRecord>(stream, EntryOffset, "nation");
    Items = std::move(nations.Items);
    DataOffset = nations.Header.DataOffset;
    Count = nations.Header.Count;
}

} // namespace bkw
