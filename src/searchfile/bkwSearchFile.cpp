#include "searchfile/bkwSearchFile.h"

#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"
#include "files/bkwPendingFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <system_error>

namespace bkw {
namespace {

constexpr char Title[] = "Player Search";
constexpr std::size_t TitleWidth = 101;
constexpr char Author[] = "Tamblewick";
constexpr std::size_t AuthorWidth = 252;
constexpr std::array<std::uint8_t, 8> FixedBytes = {0x44, 0x83, 0x01, 0x00, 0xF4, 0x01, 0x00, 0x00};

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

void AppendText(std::vector<std::uint8_t>& out, const char* text, std::size_t width) {
    const std::size_t length = std::strlen(text);
    out.insert(out.end(), text, text + length);
    out.insert(out.end(), width - length, 0);
}

void AppendU32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Where each slice of the identity stands in an entry: identity bytes 4-15 first, then 0-3, then
// 16-23.
struct TIdentitySlice {
    std::size_t InIdentity;
    std::size_t InEntry;
    std::size_t Size;
};
constexpr std::array<TIdentitySlice, 3> EntrySlices = {{{4, 0, 12}, {0, 12, 4}, {16, 16, 8}}};

// The signature, the type byte, the title, the author and the fixed bytes.
void AppendHead(std::vector<std::uint8_t>& out, TSearchFileKind kind) {
    out.insert(out.end(), SearchFileSignature.begin(), SearchFileSignature.end());
    out.push_back(SearchFileTypeByte(kind));
    AppendText(out, Title, TitleWidth);
    AppendText(out, Author, AuthorWidth);
    out.insert(out.end(), FixedBytes.begin(), FixedBytes.end());
}

void AppendEntry(std::vector<std::uint8_t>& out, const TSearchFileEntry& entry) {
    out.insert(out.end(), entry.begin(), entry.end());
}

namespace fs = std::filesystem;

// The name in a message; a NUL would end the message there, so it is shown as \0.
std::string ShownName(const fs::path& name) {
    std::string shown;
    for (const char c : files::PathText(name))
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

// Runs a look-up of the file layer; a system error it raises becomes the TWriteError of creating
// `target`.
template <typename TLookUp> auto LookedUp(const fs::path& target, TLookUp&& lookUp) {
    try {
        return lookUp();
    } catch (const std::system_error& error) {
        throw WriteError("create", target, error.code());
    }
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
    const files::TEntryKind folder =
        LookedUp(target, [&] { return files::FollowLinks(target.parent_path()).Kind; });
    if (folder == files::TEntryKind::Folder)
        return;
    const std::string where = InTheCurrentFolder(target);
    if (folder != files::TEntryKind::Missing)
        throw WriteError("create", target, "\"search\" " + where + " is not a directory");
    throw WriteError("create", target, "the directory \"search\" does not exist " + where);
}

// True when a directory entry of any kind is at `target`, a dangling or looping link too: the
// user must agree before it is replaced. A folder is refused.
bool EntryExists(const fs::path& target) {
    switch (LookedUp(target, [&] { return files::EntryAt(target); })) {
    case files::TEntryKind::Missing:
        return false;
    case files::TEntryKind::Folder:
        throw WriteError("create", target, "it is a folder, not a file");
    default:
        return true;
    }
}

// How often the file is written afresh when an entry appears at the path and is gone again by
// the time it is looked at: past that, the question.
constexpr int PlaceAttempts = 2;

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
    TSearchFileEntry entry{};
    for (const TIdentitySlice& slice : EntrySlices)
        std::copy_n(staff.Identity() + slice.InIdentity, slice.Size, entry.begin() + slice.InEntry);
    return entry;
}

TStaffIdentity IdentityOf(const TSearchFileEntry& entry) {
    TStaffIdentity identity;
    for (const TIdentitySlice& slice : EntrySlices)
        std::copy_n(entry.begin() + slice.InEntry, slice.Size, identity.begin() + slice.InIdentity);
    return identity;
}

TSearchFileKind TSearchFileContent::Kind() const {
    return Head[SearchFileTypeOffset] == PlayerSearchTypeByte ? TSearchFileKind::skPlayerSearch
                                                              : TSearchFileKind::skShortList;
}

TSearchFileContent NewSearchFileContent(TSearchFileKind kind) {
    std::vector<std::uint8_t> head;
    AppendHead(head, kind);
    TSearchFileContent content;
    std::copy(head.begin(), head.end(), content.Head.begin());
    content.Closing = Trailer;
    return content;
}

std::vector<std::uint8_t> SearchFileBytes(const TSearchFileContent& content) {
    std::vector<std::uint8_t> out;
    out.reserve(SearchFileSize(content.Entries.size()));
    out.insert(out.end(), content.Head.begin(), content.Head.end());
    AppendU32(out, static_cast<std::uint32_t>(content.Entries.size()));
    for (const TSearchFileEntry& entry : content.Entries)
        AppendEntry(out, entry);
    out.insert(out.end(), content.Closing.begin(), content.Closing.end());
    return out;
}

std::vector<std::uint8_t> BuildSearchFile(TSearchFileKind kind, const TFoundStaff& foundStaff,
                                          const TcmStaffs& staffs) {
    std::vector<std::uint8_t> out;
    out.reserve(SearchFileSize(foundStaff.size()));
    AppendHead(out, kind);
    AppendU32(out, static_cast<std::uint32_t>(foundStaff.size()));
    for (const std::int32_t position : foundStaff)
        AppendEntry(out, EntryFor(staffs.StaffItems.at(static_cast<std::size_t>(position))));
    out.insert(out.end(), Trailer.begin(), Trailer.end());
    return out;
}

std::filesystem::path SearchFilePath(const std::filesystem::path& name) {
    std::filesystem::path file = name;
    file += ".pls";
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

bool PlaceSearchFile(const std::filesystem::path& name, const std::vector<std::uint8_t>& bytes,
                     const std::string& question, const TSearchFilePrompts& prompts) {
    CheckSearchFileName(name);

    const fs::path path = SearchFilePath(name);
    CheckSearchDirectory(path);
    const auto agreed = [&] { return prompts.Confirm && prompts.Confirm(question); };
    bool replace = EntryExists(path);
    if (replace && !agreed())
        return false;

    for (int attempt = 1;; ++attempt) {
        files::TPendingFile file(path, replace);
        file.Write(bytes.data(), bytes.size());
        if (file.Place())
            break;
        // An entry appeared at the path since it was looked at, and the user has not agreed
        // to replace it: ask now. A folder is refused; an entry gone again gets another try,
        // up to the bound. Once the user agrees, the file replaces whatever is there.
        if (EntryExists(path) || attempt == PlaceAttempts) {
            if (!agreed())
                return false;
            replace = true;
        }
    }
    return true;
}

bool WriteSearchFile(TSearchFileKind kind, const std::filesystem::path& name,
                     const TFoundStaff& foundStaff, const TcmStaffs& staffs,
                     const TSearchFilePrompts& prompts) {
    CheckSearchFileName(name);
    if (!PlaceSearchFile(name, BuildSearchFile(kind, foundStaff, staffs), OverwriteQuestion(name),
                         prompts))
        return false;
    if (prompts.Inform)
        prompts.Inform(SearchFileDisplayName(name) + " saved." + std::to_string(foundStaff.size()) +
                       " player(s) found.");
    return true;
}

} // namespace bkw
