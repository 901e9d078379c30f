#include "savegame/bkwCommon.h"

#include <cerrno>
#include <cstring>
#include <system_error>

namespace bkw {
namespace {

std::FILE* OpenReadOnly(const std::filesystem::path& path) {
#ifdef _WIN32
    // The C runtime opens with sharing for reading and writing: the game may hold the file.
    return _wfopen(path.c_str(), L"rb");
#else
    return std::fopen(path.c_str(), "rb");
#endif
}

bool SeekTo(std::FILE* file, std::int64_t offset) {
#ifdef _WIN32
    return _fseeki64(file, offset, SEEK_SET) == 0;
#else
    return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

std::int64_t FileSize(std::FILE* file) {
#ifdef _WIN32
    if (_fseeki64(file, 0, SEEK_END) != 0)
        return -1;
    const std::int64_t size = _ftelli64(file);
#else
    if (fseeko(file, 0, SEEK_END) != 0)
        return -1;
    const std::int64_t size = ftello(file);
#endif
    return SeekTo(file, 0) ? size : -1;
}

} // namespace

std::string Quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

std::string ErrnoText(int error) {
    return error != 0 ? std::generic_category().message(error) : "unknown error";
}

TSaveStream::TSaveStream(const std::filesystem::path& path) : FPath(path) {
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        throw TOpenError("Cannot open file " + Quoted(path) + ": it is a folder, not a savegame.");
    errno = 0;
    FFile = OpenReadOnly(path);
    if (FFile == nullptr) {
        const std::string reason = ErrnoText(errno);
        throw TOpenError("Cannot open file " + Quoted(path) + ": " + reason + ".");
    }
    FSize = FileSize(FFile);
    if (FSize < 0) {
        std::fclose(FFile);
        throw TOpenError("Cannot open file " + Quoted(path) + ": it cannot be positioned.");
    }
    // Tables are read in large blocks; a bigger buffer only helps the small reads.
    std::setvbuf(FFile, nullptr, _IOFBF, 1 << 16);
}

TSaveStream::~TSaveStream() {
    if (FFile != nullptr)
        std::fclose(FFile);
}

std::string TSaveStream::Describe() const {
    return Quoted(FPath);
}

void TSaveStream::Seek(std::int64_t offset) {
    if (offset < 0 || !SeekTo(FFile, offset))
        throw TReadError("Stream read error in " + Describe() + ": cannot seek to offset " +
                         std::to_string(offset) + ".");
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
        throw TReadError("Stream read error in " + Describe() + ": the file ends inside " + what +
                         " (" + std::to_string(count) + " bytes at offset " + std::to_string(at) +
                         ").");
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
        throw TRangeError("Range check error in " + stream.Describe() + ": " + where +
                          " has a negative size of " + std::to_string(dataSize) + " bytes.");
    if (header.Count == 0)
        return header;

    const std::int64_t end =
        static_cast<std::int64_t>(header.DataOffset) +
        static_cast<std::int64_t>(header.Count) * static_cast<std::int64_t>(recordSize);
    if (header.DataOffset < 0)
        throw TReadError("Stream read error in " + stream.Describe() + ": " + where +
                         " starts at the negative offset " + std::to_string(header.DataOffset) +
                         ".");
    if (end > stream.Size())
        throw TReadError("Stream read error in " + stream.Describe() + ": " + where + " holds " +
                         std::to_string(header.Count) + " records from offset " +
                         std::to_string(header.DataOffset) + " to " + std::to_string(end) +
                         ", past the end of the file (" + std::to_string(stream.Size()) +
                         " bytes).");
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
    throw TReadError("Stream read error in " + stream.Describe() +
                     ": the file ends inside record " + std::to_string(record) + " of the " +
                     tableName + " table (offset " + std::to_string(at) + ").");
}

} // namespace bkw
