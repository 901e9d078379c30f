/*
 * Reads a search file into memory and matches its entries to staff records. ReadSearchFile takes
 * the file in order, header, entries, closing block, and checks the header against the measured
 * length before it makes room for entries. Every failed check or read raises an error that names
 * the path, so a caller gets a complete content or none. StaffPositionsOf works on such a content
 * alone and touches no file.
 */
#include "searchfile/bkwSearchFileReader.h"

#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <utility>

namespace bkw {
namespace {

namespace fs = std::filesystem;

// ReadSearchFile fills the entry array with one read, straight from the file. Padding in the type
// would shift every entry after the first.
static_assert(sizeof(TSearchFileEntry) == SearchFileEntrySize, "entries are plain byte blocks");

// "9E 4A 02": bytes as the messages show them.
std::string HexBytes(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text += ' ';
        // The high half of the byte comes first: 0x9E gives 9, then 14, which is "E".
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 0x0F];
    }
    return text;
}

// The number of entries of a search file of `length` bytes that starts with `head`, which holds
// its first SearchFileHeaderSize bytes where the file has them; raises when it is no such file.
std::uint32_t CheckedEntryCount(const std::uint8_t* head, std::uint64_t length,
                                const fs::path& path) {
    // This check has to come first: of a shorter file, `head` may be only partly filled, and the
    // checks below would judge bytes that the file does not have.
    if (length < SearchFileSize(0))
        throw ReadError(path, "the file ends at offset " + std::to_string(length) +
                                  ", before the " + std::to_string(SearchFileSize(0)) +
                                  " bytes of a search file without entries");
    if (!std::equal(SearchFileSignature.begin(), SearchFileSignature.end(), head))
        throw RangeError(path,
                         "the bytes at offset 0 are " + HexBytes(head, SearchFileSignature.size()) +
                             ", not the signature " +
                             HexBytes(SearchFileSignature.data(), SearchFileSignature.size()) +
                             " of a search file");
    const std::uint8_t type = head[SearchFileTypeOffset];
    if (type != PlayerSearchTypeByte && type != ShortListTypeByte)
        throw RangeError(path, "the type byte at offset " + std::to_string(SearchFileTypeOffset) +
                                   " is " + HexBytes(&type, 1) + ", neither " +
                                   HexBytes(&PlayerSearchTypeByte, 1) + " (player search) nor " +
                                   HexBytes(&ShortListTypeByte, 1) + " (shortlist)");
    const std::uint32_t count = LoadU32(head + SearchFileCountOffset);
    // With 557 bytes for no entries and 44 for each, a count of 2 expects 645 bytes. Only an exact
    // match passes, so both a cut file and one with extra bytes at its end are refused.
    const std::uint64_t expected = SearchFileSize(count);
    if (expected != length)
        throw RangeError(path, "the count at offset " + std::to_string(SearchFileCountOffset) +
                                   " says " + std::to_string(count) + " entries, for a file of " +
                                   std::to_string(expected) + " bytes, but the file is " +
                                   std::to_string(length) + " bytes long");
    return count;
}

// A content with `head` and room for `count` entries.
TSearchFileContent ContentFor(const std::uint8_t* head, std::uint32_t count, const fs::path& path) {
    TSearchFileContent content;
    std::copy_n(head, content.Head.size(), content.Head.begin());
    try {
        // The count already agrees with the file's length here, so a damaged count cannot ask for
        // more memory than the file's own size accounts for.
        content.Entries.resize(count);
    } catch (const std::bad_alloc&) {
        throw MemoryError(path, "its " + std::to_string(count) + " entries need " +
                                    std::to_string(std::uint64_t{count} * SearchFileEntrySize) +
                                    " bytes");
    }
    return content;
}

// Null when there are no entries, since front() of an empty vector is undefined. ReadPart returns
// on a size of 0 before it uses the pointer.
std::uint8_t* EntryBytes(TSearchFileContent& content) {
    return content.Entries.empty() ? nullptr : content.Entries.front().data();
}

// Closes the file on every way out of ReadSearchFile, raised errors included.
struct TCloseFile {
    void operator()(std::FILE* file) const {
        (void)std::fclose(file); // opened for reading: its close loses nothing
    }
};
using TReadFile = std::unique_ptr<std::FILE, TCloseFile>;

// Reads the next `size` bytes, `what` of the file at `offset`, or raises TReadError.
void ReadPart(std::FILE* file, std::uint8_t* out, std::size_t size, std::uint64_t offset,
              const std::string& what, const fs::path& path) {
    if (size == 0 || std::fread(out, 1, size, file) == size)
        return;
    const std::string where =
        what + " (" + std::to_string(size) + " bytes at offset " + std::to_string(offset) + ")";
    // A short read is a failure of the device or the end of the file. The end can still come here
    // after the length check, when the file shrinks while it is read.
    if (std::ferror(file) != 0)
        throw ReadError(path, "reading " + where + " failed: " +
                                  ErrorText(std::error_code(errno, std::generic_category())));
    throw ReadError(path, "the file ends inside " + where);
}

} // namespace

TSearchFileContent ReadSearchFile(const fs::path& path) {
    const TReadFile file(files::OpenForReading(path, "a search file"));
    const std::int64_t length = files::Length(file.get());
    if (length < 0)
        throw OpenError(path, "it cannot be positioned");

    std::array<std::uint8_t, SearchFileHeaderSize> head{};
    const auto size = static_cast<std::uint64_t>(length);
    // Asks for no more than the file has, so that a short file gets CheckedEntryCount's message
    // about its length.
    ReadPart(file.get(), head.data(),
             static_cast<std::size_t>(std::min<std::uint64_t>(size, head.size())), 0, "the header",
             path);
    const std::uint32_t count = CheckedEntryCount(head.data(), size, path);
    TSearchFileContent content = ContentFor(head.data(), count, path);
    // ReadPart does not seek: the parts must be read in file order, and the offsets passed serve
    // only its messages.
    ReadPart(file.get(), EntryBytes(content), std::size_t{count} * SearchFileEntrySize,
             SearchFileHeaderSize, "the entries", path);
    ReadPart(file.get(), content.Closing.data(), content.Closing.size(),
             SearchFileSize(count) - SearchFileTrailerSize, "the closing block", path);
    return content;
}

// Sorts the entries, then goes once through the staff with a binary search for each record,
// instead of comparing every entry with every record.
std::vector<std::int32_t> StaffPositionsOf(const TSearchFileContent& content,
                                           const TcmStaffs& staffs) {
    // The entries' identities, sorted, each with its place in the file.
    using TWanted = std::pair<TStaffIdentity, std::size_t>;
    std::vector<TWanted> wanted;
    wanted.reserve(content.Entries.size());
    for (std::size_t i = 0; i < content.Entries.size(); ++i)
        wanted.emplace_back(IdentityOf(content.Entries[i]), i);
    std::sort(wanted.begin(), wanted.end());

    std::vector<std::int32_t> positions(content.Entries.size(), NotInTheSaveGame);
    const auto byIdentity = [](const TWanted& a, const TWanted& b) { return a.first < b.first; };
    for (std::size_t s = 0; s < staffs.StaffItems.size(); ++s) {
        // The 0 only completes the pair: byIdentity ignores the place, so the range holds every
        // entry with this identity, wherever it stands in the file.
        const TWanted staff{IdentityOf(staffs.StaffItems[s]), 0};
        const auto [first, last] =
            std::equal_range(wanted.begin(), wanted.end(), staff, byIdentity);
        // Entries that repeat an identity all get the position. A filled position is kept, so the
        // lowest one wins: if records 3 and 8 share the identity of entries 0 and 2, both entries
        // get 3.
        for (auto entry = first; entry != last; ++entry)
            if (positions[entry->second] == NotInTheSaveGame)
                positions[entry->second] = static_cast<std::int32_t>(s);
    }
    return positions;
}

} // namespace bkw
