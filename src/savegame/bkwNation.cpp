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

const TNationRecord* TcmNations::At(std::int32_t position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= Items.size())
        return nullptr;
    return &Items[static_cast<std::size_t>(position)];
}

} // namespace bkw
