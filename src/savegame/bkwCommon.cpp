#include "savegame/bkwCommon.h"

#include "files/bkwFileCalls.h"

namespace bkw {

void ThrowTableTooLarge(const TSaveStream& stream, const std::string& tableName, std::int32_t count,
                        std::int32_t recordSize) {
    const std::int64_t bytes = static_cast<std::int64_t>(count) * recordSize;
    throw MemoryError(stream.Path(), "the " + tableName + " table needs " + std::to_string(bytes) +
                                         " bytes for " + std::to_string(count) + " records");
}

TSaveStream::TSaveStream(const std::filesystem::path& path)
    : FPath(path), FFile(files::OpenForReading(path, "a savegame")) {
    FSize = files::Length(FFile);
    if (FSize < 0) {
        (void)std::fclose(FFile); // opened for reading: its close loses nothing
        throw OpenError(path, "it cannot be positioned");
    }
    // Tables are read in large blocks; a bigger buffer only helps the small reads.
    // Where it is refused the default buffer stays, which is only slower.
    (void)std::setvbuf(FFile, nullptr, _IOFBF, 1 << 16);
}

TSaveStream::~TSaveStream() {
    if (FFile != nullptr)
        (void)std::fclose(FFile); // opened for reading: its close loses nothing
}

void TSaveStream::Seek(std::int64_t offset) {
    if (offset < 0 || !files::SeekTo(FFile, offset))
        throw ReadError(FPath, "cannot seek to offset " + std::to_string(offset));
    FPosition = offset;
}

std::size_t TSaveStream::Read(void* buffer, std::size_t count) {
    const std::size_t got = std::fread(buffer, 1, count, FFile);
    FPosition += static_cast<std::int64_t>(got);
    return got;
}

void TSaveStream::ReadExact(void* buffer, std::size_t count, const std::string& what) {
    const std::int64_t at = FPosition;
    if (Read(buffer, count) != count)
        throw ReadError(FPath, "the file ends inside " + what + " (" + std::to_string(count) +
                                   " bytes at offset " + std::to_string(at) + ")");
}

TSaveStream OpenSaveGame(const std::filesystem::path& path) {
    return TSaveStream(path);
}

TTableHeader ReadTableHeader(TSaveStream& stream, std::int32_t entryOffset, std::int32_t recordSize,
                             const std::string& tableName) {
    stream.Seek(entryOffset);
    std::uint8_t entry[DirectoryEntrySize];
    stream.ReadExact(entry, sizeof entry, "the directory entry of the " + tableName + " table");

    TTableHeader header;
    header.DataOffset = LoadI32(entry);
    const std::int32_t dataSize = LoadI32(entry + 4);
    header.Count = dataSize / recordSize;

    const std::string where = "the " + tableName + " table (directory entry at offset " +
                              std::to_string(entryOffset) + ")";
    if (header.Count < 0)
        throw RangeError(stream.Path(),
                         where + " has a negative size of " + std::to_string(dataSize) + " bytes");
    if (header.Count == 0)
        return header;

    const std::int64_t end =
        static_cast<std::int64_t>(header.DataOffset) +
        static_cast<std::int64_t>(header.Count) * static_cast<std::int64_t>(recordSize);
    if (header.DataOffset < 0)
        throw ReadError(stream.Path(), where + " starts at the negative offset " +
                                           std::to_string(header.DataOffset));
    if (end > stream.Size())
        throw ReadError(stream.Path(), where + " holds " + std::to_string(header.Count) +
                                           " records from offset " +
                                           std::to_string(header.DataOffset) + " to " +
                                           std::to_string(end) + ", past the end of the file (" +
                                           std::to_string(stream.Size()) + " bytes)");
    stream.Seek(header.DataOffset);
    return header;
}

void ReadRecordBlock(TSaveStream& stream, std::uint8_t* out, const TTableHeader& header,
                     std::int32_t recordSize, const std::string& tableName) {
    const std::size_t size = static_cast<std::size_t>(recordSize);
    const std::size_t total = static_cast<std::size_t>(header.Count) * size;
    const std::size_t got = stream.Read(out, total);
    if (got == total)
        return;
    // The file shrank since it was opened: report the first record that did not arrive whole.
    const std::size_t record = got / size;
    const std::int64_t at =
        static_cast<std::int64_t>(header.DataOffset) + static_cast<std::int64_t>(record * size);
    throw ReadError(stream.Path(), "the file ends inside record " + std::to_string(record) +
                                       " of the " + tableName + " table (offset " +
                                       std::to_string(at) + ")");
}

} // namespace bkw
