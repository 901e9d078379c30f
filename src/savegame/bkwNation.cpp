#include "savegame/bkwNation.h"

#include <algorithm>

namespace bkw {

std::string TNationRecord::Name() const {
    const auto first = Bytes.begin() + NameOffset;
    const auto last = std::find(first, first + NameLength, std::uint8_t{0});
    return std::string(first, last);
}

void TcmNations::Load(TSaveStream& stream) {
    const TTableHeader header = ReadTableHeader(stream, EntryOffset, RecordSize, "nation");
    Items = ReadRecords<TNationRecord>(stream, header, "nation");
    DataOffset = header.DataOffset;
    Count = header.Count;
}

} // namespace bkw
