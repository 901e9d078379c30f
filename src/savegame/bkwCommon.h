// Savegame file access: the open savegame, its header and directory entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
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

// Errors of the file layer. Each message is one sentence that names the file.
class TFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
class TOpenError : public TFileError {
public:
    using TFileError::TFileError;
};
class TReadError : public TFileError {
public:
    using TFileError::TFileError;
};
class TRangeError : public TFileError {
public:
    using TFileError::TFileError;
};
class TWriteError : public TFileError {
public:
    using TFileError::TFileError;
};

// Selects the record constructor that leaves the bytes unset, for a table read to fill.
struct TUnfilled {};

// Helpers for the errors' messages: a path in quotes, and the text of an errno value.
std::string Quoted(const std::filesystem::path& path);
std::string ErrnoText(int error);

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

    std::string Describe() const; // "\"<path>\"" for messages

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

// Reads `header.Count` records of TRecord from the stream's position into a new array. The
// records are raw byte blocks, so the whole table arrives with one read. They are made unfilled:
// zeroing them first would add a pass over the table as long as the read itself.
template <typename TRecord>
std::vector<TRecord> ReadRecords(TSaveStream& stream, const TTableHeader& header,
                                 const std::string& tableName) {
    static_assert(sizeof(TRecord) == TRecord::Size, "records are plain byte blocks");
    std::vector<TRecord> items;
    items.reserve(static_cast<std::size_t>(header.Count));
    for (std::int32_t i = 0; i < header.Count; ++i)
        items.emplace_back(TUnfilled{});
    if (!items.empty()) {
        ReadRecordBlock(stream, reinterpret_cast<std::uint8_t*>(items.data()), header,
                        TRecord::Size, tableName);
    }
    return items;
}

} // namespace bkw
