// Savegame file access: the open savegame, its header and directory entries, and raw records.
// The errors are the file layer's (files/bkwFileError.h).
#pragma once

#include "files/bkwFileError.h"
#include "savegame/bkwTableMemory.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace bkw {

// Little-endian loads from an unaligned byte block.
inline std::uint16_t LoadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t LoadI32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(LoadU32(p));
}

// Selects the record constructor that leaves the bytes unset, for a table read to fill.
struct TUnfilled {};

// A record as stored in the savegame: `RecordSize` raw bytes, its fields decoded at their
// offsets. A default-made record is all zeros.
template <std::size_t RecordSize> struct TRecordBytes {
    static constexpr std::size_t Size = RecordSize;

    TRecordBytes() : Bytes{} {}
    explicit TRecordBytes(TUnfilled) {}

    std::array<std::uint8_t, Size> Bytes;

protected:
    std::uint16_t U16At(std::size_t offset) const { return LoadU16(&Bytes[offset]); }
    std::int32_t I32At(std::size_t offset) const { return LoadI32(&Bytes[offset]); }
};

// Savegame header layout.
inline constexpr std::int32_t FormatWordOffset = 0;
inline constexpr std::int32_t UncompressedFormat = 3;
inline constexpr std::int32_t DirectoryEntrySize = 8;

// The open savegame during one load: read-only, sharing reading and writing.
class TSaveStream {
public:
    explicit TSaveStream(const std::filesystem::path& path);
    ~TSaveStream();
    TSaveStream(const TSaveStream&) = delete;
    TSaveStream& operator=(const TSaveStream&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::int64_t Size() const { return FSize; }
    std::int64_t Position() const { return FPosition; }

    void Seek(std::int64_t offset);
    // Reads up to `count` bytes and returns how many arrived.
    std::size_t Read(void* buffer, std::size_t count);
    // Reads exactly `count` bytes or raises TReadError; `what` names the item for the message.
    void ReadExact(void* buffer, std::size_t count, const std::string& what);

private:
    std::filesystem::path FPath;
    std::FILE* FFile = nullptr;
    std::int64_t FSize = 0;
    std::int64_t FPosition = 0;
};

// Opens the savegame read-only at offset 0; raises TOpenError naming the file.
TSaveStream OpenSaveGame(const std::filesystem::path& path);

struct TTableHeader {
    std::int32_t DataOffset = 0;
    std::int32_t Count = 0;
};

// Reads the directory entry at `entryOffset`, checks that the table's records lie within the
// file, and leaves the stream at the table's first record. `tableName` is used in messages.
TTableHeader ReadTableHeader(TSaveStream& stream, std::int32_t entryOffset, std::int32_t recordSize,
                             const std::string& tableName);

// Reads `header.Count` records of `recordSize` bytes into `out`; on a short read raises
// TReadError naming the first incomplete record.
void ReadRecordBlock(TSaveStream& stream, std::uint8_t* out, const TTableHeader& header,
                     std::int32_t recordSize, const std::string& tableName);

// One table as a load delivers it: its directory values and its records in file order.
template <typename TRecord> struct TLoadedTable {
    TTableHeader Header;
    TTableArray<TRecord> Items;
};

// Raises TMemoryError for a table of `count` records of `recordSize` bytes that got no memory.
[[noreturn]] void ThrowTableTooLarge(const TSaveStream& stream, const std::string& tableName,
                                     std::int32_t count, std::int32_t recordSize);

// Loads the table whose directory entry is at `entryOffset`. The records are raw byte blocks,
// so the whole table arrives with one read. They are made unfilled: zeroing them first would
// add a pass over the table as long as the read itself.
template <typename TRecord>
TLoadedTable<TRecord> LoadTable(TSaveStream& stream, std::int32_t entryOffset,
                                const std::string& tableName) {
    static_assert(sizeof(TRecord) == TRecord::Size, "records are plain byte blocks");
    constexpr auto recordSize = static_cast<std::int32_t>(TRecord::Size);
    TLoadedTable<TRecord> table;
    table.Header = ReadTableHeader(stream, entryOffset, recordSize, tableName);
    try {
        table.Items.reserve(static_cast<std::size_t>(table.Header.Count));
    } catch (const std::bad_alloc&) {
        ThrowTableTooLarge(stream, tableName, table.Header.Count, recordSize);
    }
    for (std::int32_t i = 0; i < table.Header.Count; ++i)
        table.Items.emplace_back(TUnfilled{});
    if (!table.Items.empty())
        ReadRecordBlock(stream, reinterpret_cast<std::uint8_t*>(table.Items.data()), table.Header,
                        recordSize, tableName);
    return table;
}

} // namespace bkw
