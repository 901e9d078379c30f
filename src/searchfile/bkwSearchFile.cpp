/*
 * Builds the bytes of a player-search or shortlist file and writes them into the "search" folder.
 * Staff positions become 44-byte entries, which join a fixed head and closing block in a
 * TSearchFileContent; PartsOf then lays that out as four consecutive byte ranges, used both for
 * the in-memory form and for saving. TSearchFileWrite covers the disk side: its constructor checks
 * name and folder, takes the folder's lock and looks for an existing entry, and only then can
 * Place save. WriteSearchFile runs the whole sequence and asks before it replaces anything.
 * Failures in the file steps are reported as write errors that name the target.
 */
#include "searchfile/bkwSearchFile.h"

#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <system_error>

namespace bkw {
namespace {

// The head after the type byte: the title and the author, each its text and then zero bytes to
// its width, and the fixed bytes before the count.
constexpr char Title[] = "Player Search";
constexpr std::size_t TitleOffset = SearchFileTypeOffset + 1;
constexpr std::size_t TitleWidth = 101;
constexpr char Author[] = "Tamblewick";
constexpr std::size_t AuthorOffset = TitleOffset + TitleWidth;
constexpr std::size_t AuthorWidth = 252;
constexpr std::array<std::uint8_t, 8> FixedBytes = {0x44, 0x83, 0x01, 0x00, 0xF4, 0x01, 0x00, 0x00};
constexpr std::size_t FixedOffset = AuthorOffset + AuthorWidth;
// The offsets build on each other: the title starts at 6, the author at 6 + 101 = 107, the fixed
// bytes at 107 + 252 = 359, and 359 + 8 = 367 is where the count must stand. Changing one width
// without the others stops the build here.
static_assert(FixedOffset + FixedBytes.size() == SearchFileCountOffset);

// The array type fixes the length at 186. A byte too many fails to compile, but a missing one
// would silently become a zero at the end.
constexpr std::array<std::uint8_t, SearchFileTrailerSize> Trailer = {
    0x81, 0x00, 0x14, 0x94, 0x84, 0xA8, 0xAA, 0x44, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0x00, 0x05, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
    0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14,
    0x14, 0x14, 0x14, 0x00, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x14, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x01,
    0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xF2, 0xFF, 0xFF, 0xF2,
};

// Where each slice of the identity stands in an entry: identity bytes 4-15 first, then 0-3, then
// 16-23.
struct TIdentitySlice {
    std::size_t InIdentity;
    std::size_t InEntry;
    std::size_t Size;
};
// The sizes add up to 12 + 4 + 8 = 24, so each identity byte appears exactly once and entry bytes
// 0-23 are filled without a gap. Both copy directions rely on this one table, which keeps them
// inverse to each other.
constexpr std::array<TIdentitySlice, 3> EntrySlices = {{{4, 0, 12}, {0, 12, 4}, {16, 16, 8}}};

using TCountBytes = std::array<std::uint8_t, 4>;

// The parts of the bytes of `content`, in order: its head, the count of its entries, which
// `count` holds, the entries, its closing block.
std::array<std::span<const std::uint8_t>, 4> PartsOf(const TSearchFileContent& content,
                                                     TCountBytes& count) {
    const auto entries = static_cast<std::uint32_t>(content.Entries.size());
    // Lowest byte first, whatever the machine's own byte order: 300 entries (0x12C) give 2C 01 00
    // 00.
    for (std::size_t i = 0; i < count.size(); ++i)
        count[i] = static_cast<std::uint8_t>(entries >> (8 * i));
    // The entries are plain byte blocks, one after another.
    static_assert(sizeof(TSearchFileEntry) == SearchFileEntrySize);
    const std::span<const std::uint8_t> entryBytes(
        reinterpret_cast<const std::uint8_t*>(content.Entries.data()),
        content.Entries.size() * SearchFileEntrySize);
    // These are views, not copies: `content` and `count` must outlive them, and the entries must
    // not grow or shrink while they are in use.
    return {content.Head, count, entryBytes, content.Closing};
}

namespace fs = std::filesystem;

// The name in a message; a NUL would end the message there, so it is shown as \0.
std::string ShownName(const fs::path& name) {
    std::string shown;
    for (const char c : files::PathText(name))
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

// Where "search" should be, for the messages: in the current folder, named.
std::string InTheCurrentFolder(const fs::path& target) {
    try {
        return "in " + Quoted(files::CurrentFolder());
    } catch (const std::system_error& error) {
        if (files::IsMissingFile(error.code()))
            throw WriteError("create", target, "the current folder has been deleted");
        throw WriteError("create", target,
                         "the current folder cannot be found (" + ErrorText(error.code()) + ")");
    }
}

// Raises the error for a "search" that is missing or is not a folder.
void CheckSearchDirectory(const fs::path& target) {
    const files::TEntryKind folder = AsWriteError(
        "create", target, [&] { return files::FollowLinks(target.parent_path()).Kind; });
    if (folder == files::TEntryKind::Folder)
        return;
    // Looked up only once the folder is known to be unusable. If the current folder can't be named
    // either, that error is raised instead of the two below.
    const std::string where = InTheCurrentFolder(target);
    if (folder != files::TEntryKind::Missing)
        throw WriteError("create", target, "\"search\" " + where + " is not a directory");
    throw WriteError("create", target, "the directory \"search\" does not exist " + where);
}

// True when a directory entry of any kind is at `target`, a dangling or looping link too: the
// user must agree before it is replaced. A folder is refused.
bool EntryExists(const fs::path& target) {
    switch (AsWriteError("create", target, [&] { return files::EntryAt(target); })) {
    case files::TEntryKind::Missing:
        return false;
    case files::TEntryKind::Folder:
        throw WriteError("create", target, "it is a folder, not a file");
    default:
        return true;
    }
}

// The search file's path, once its name and its folder are checked.
fs::path CheckedPath(const fs::path& name) {
    // The name comes first because it becomes part of the path that the folder check takes its
    // parent from.
    CheckSearchFileName(name);
    fs::path path = SearchFilePath(name);
    CheckSearchDirectory(path);
    return path;
}

} // namespace

std::uint8_t SearchFileTypeByte(TSearchFileKind kind) {
    return kind == TSearchFileKind::skPlayerSearch ? PlayerSearchTypeByte : ShortListTypeByte;
}

TStaffIdentity IdentityOf(const TStaffRecord& staff) {
    TStaffIdentity identity;
    std::copy_n(staff.Identity(), identity.size(), identity.begin());
    return identity;
}

TSearchFileEntry EntryFor(const TStaffRecord& staff) {
    // The zero initialisation matters: the slices fill only bytes 0-23, and bytes 24-43 keep these
    // zeros.
    TSearchFileEntry entry{};
    for (const TIdentitySlice& slice : EntrySlices)
        std::copy_n(staff.Identity() + slice.InIdentity, slice.Size, entry.begin() + slice.InEntry);
    return entry;
}

// Undoes EntryFor: entry byte 0 goes back to identity byte 4, entry byte 12 to identity byte 0.
// Appending depends on this round trip to recognise staff already in a file.
TStaffIdentity IdentityOf(const TSearchFileEntry& entry) {
    TStaffIdentity identity;
    for (const TIdentitySlice& slice : EntrySlices)
        std::copy_n(entry.begin() + slice.InEntry, slice.Size, identity.begin() + slice.InIdentity);
    return identity;
}

// An all-zero head, as in a default-constructed content, therefore counts as a shortlist.
TSearchFileKind TSearchFileContent::Kind() const {
    return Head[SearchFileTypeOffset] == PlayerSearchTypeByte ? TSearchFileKind::skPlayerSearch
                                                              : TSearchFileKind::skShortList;
}

TSearchFileContent NewSearchFileContent(TSearchFileKind kind) {
    TSearchFileContent content;
    const auto head = content.Head.begin();
    std::copy(SearchFileSignature.begin(), SearchFileSignature.end(), head);
    head[SearchFileTypeOffset] = SearchFileTypeByte(kind);
    // Copied without the terminating zero; the rest of the field is already zero from Head's
    // initialiser. The 13 characters take bytes 6-18, and bytes 19-106 stay zero. Both kinds get
    // the same title, so only the type byte tells them apart.
    std::copy_n(Title, std::strlen(Title), head + TitleOffset);
    std::copy_n(Author, std::strlen(Author), head + AuthorOffset);
    std::copy(FixedBytes.begin(), FixedBytes.end(), head + FixedOffset);
    content.Closing = Trailer;
    return content;
}

TSearchFileContent SearchFileFor(TSearchFileKind kind, const TFoundStaff& foundStaff,
                                 const TcmStaffs& staffs) {
    TSearchFileContent content = NewSearchFileContent(kind);
    content.Entries.reserve(foundStaff.size());
    // Duplicate positions give duplicate entries. A position outside the table makes at() throw
    // std::out_of_range, a negative one too, since the cast turns it into a huge index.
    for (const std::int32_t position : foundStaff)
        content.Entries.push_back(
            EntryFor(staffs.StaffItems.at(static_cast<std::size_t>(position))));
    return content;
}

std::vector<std::uint8_t> SearchFileBytes(const TSearchFileContent& content) {
    TCountBytes count;
    std::vector<std::uint8_t> out;
    // The exact final size, so the inserts never reallocate: two entries need 371 + 88 + 186 = 645
    // bytes.
    out.reserve(SearchFileSize(content.Entries.size()));
    for (const std::span<const std::uint8_t> part : PartsOf(content, count))
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

std::vector<std::uint8_t> BuildSearchFile(TSearchFileKind kind, const TFoundStaff& foundStaff,
                                          const TcmStaffs& staffs) {
    return SearchFileBytes(SearchFileFor(kind, foundStaff, staffs));
}

std::filesystem::path SearchFilePath(const std::filesystem::path& name) {
    std::filesystem::path file = name;
    // Appended rather than set as the extension, so "a.b" becomes "a.b.pls" and not "a.pls".
    file += ".pls";
    // An absolute name would replace "search" in this join, so callers check the name first.
    return std::filesystem::path("search") / file;
}

void CheckSearchFileName(const std::filesystem::path& name) {
    if (!files::IsPlainFileName(name))
        throw TWriteError("Cannot write search file: \"" + ShownName(name) +
                          "\" is not a plain file name (" + files::PlainFileNameRule() + ").");
}

std::string SearchFileDisplayName(const std::filesystem::path& name) {
    return "Brackwell " + files::PathText(name) + ".pls";
}

std::string OverwriteQuestion(const std::filesystem::path& name) {
    return SearchFileDisplayName(name) + " exists. Overwrite?";
}

bool Agreed(const TSearchFilePrompts& prompts, const std::string& question) {
    // The first test also keeps an empty Confirm from being called, which would throw.
    return prompts.Confirm && prompts.Confirm(question);
}

// Members are initialised in the order the class declares them, and that order matters: the lock
// needs the checked path, and the entry is looked up only under the lock. If that lookup throws,
// the already built lock is destroyed again.
TSearchFileWrite::TSearchFileWrite(const fs::path& name)
    : FPath(CheckedPath(name)), FLock(FPath.parent_path(), FPath), FEntryThere(EntryExists(FPath)) {
}

void TSearchFileWrite::Place(const TSearchFileContent& content) const {
    TCountBytes count;
    // The parts point into `count` and `content`, so the file is saved without first joining
    // everything into one buffer as SearchFileBytes does.
    const auto parts = PartsOf(content, count);
    files::SaveFile(FPath, parts);
}

bool WriteSearchFile(TSearchFileKind kind, const std::filesystem::path& name,
                     const TFoundStaff& foundStaff, const TcmStaffs& staffs,
                     const TSearchFilePrompts& prompts) {
    CheckSearchFileName(name);
    // Built before the lock is taken, so a bad staff position fails before the folder is touched.
    const TSearchFileContent content = SearchFileFor(kind, foundStaff, staffs);
    // Lives until the function returns, so the lock stays held while the question is open and the
    // answer still applies to the entry that was seen.
    const TSearchFileWrite write(name);
    if (write.EntryThere() && !Agreed(prompts, OverwriteQuestion(name)))
        return false;
    write.Place(content);
    if (prompts.Inform)
        prompts.Inform(SearchFileDisplayName(name) + " saved." + std::to_string(foundStaff.size()) +
                       " player(s) found.");
    return true;
}

} // namespace bkw
