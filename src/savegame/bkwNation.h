// The nation table of a savegame.
#pragma once

#include "savegame/bkwCommon.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace bkw {

// One nation record, 290 bytes as stored in the savegame.
struct TNationRecord : TRecordBytes<290> {
    using TRecordBytes::TRecordBytes;

    static constexpr std::size_t NameOffset = 87;
    static constexpr std::size_t NameLength = 26;
    static constexpr std::size_t EUStatusOffset = 127;
    static constexpr std::uint8_t EUMember = 2;

    // The name up to its first zero byte, at most 26 bytes, bytes kept as they are.
    std::string Name() const;
    std::uint8_t EUStatus() const { return Bytes[EUStatusOffset]; }
    bool IsEU() const { return EUStatus() == EUMember; }
};

class TcmNations {
public:
    TTableArray<TNationRecord> Items;
    static constexpr std::int32_t EntryOffset = 3764;
    static constexpr std::int32_t RecordSize = static_cast<std::int32_t>(TNationRecord::Size);
    std::int32_t DataOffset = 0;
    std::int32_t Count = 0;

    // Loads the nation table from the stream, replacing this object's content only on success.
    void Load(TSaveStream& stream);

    // The record at a nation position, or nullptr when the position is outside the table.
    const TNationRecord* At(std::int32_t position) const {
        if (position < 0 || static_cast<std::size_t>(position) >= Items.size())
            return nullptr;
        return &Items[static_cast<std::size_t>(position)];
    }
};

} // namespace bkw
