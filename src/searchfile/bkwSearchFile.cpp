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

constexpr std::array<std::uint8_t, 5> Signature = {0x9E, 0x4A, 0x02, 0x00, 0x01};
constexpr std::uint8_t PlayerSearchType = 0x04;
constexpr std::uint8_t ShortListType = 0x01;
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

// An entry holds the staff identity slices in the order 4-15, 0-3, 16-23, then 20 zero bytes.
void AppendEntry(std::vector<std::uint8_t>& out, const TStaffRecord& staff) {
    const std::uint8_t* id = staff.Identity();
    out.insert(out.end(), id + 4, id + 16);
    out.insert(out.end(), id + 0, id + 4);
    out.insert(out.end(), id + 16, id + 24);
    out.insert(out.end(), SearchFileEntrySize - TStaffRecord::IdentityLength, 0);
}

namespace fs = std::filesystem;

std::string DisplayName(const fs::path& name) {
    return "Brackwell " + files::PathText(name) + ".pls";
}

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

std::vector<std::uint8_t> BuildSearchFile(TSearchFileKind kind, const TFoundStaff& foundStaff,
                                          const TcmStaffs& staffs) {
    std::vector<std::uint8_t> out;
    out.reserve(SearchFileSize(foundStaff.size()));
    out.insert(out.end(), Signature.begin(), Signature.end());
    out.push_back(kind == TSearchFileKind::skPlayerSearch ? PlayerSearchType : ShortListType);
    AppendText(out, Title, TitleWidth);
    AppendText(out, Author, AuthorWidth);
    out.insert(out.end(), FixedBytes.begin(), FixedBytes.end());
    AppendU32(out, static_cast<std::uint32_t>(foundStaff.size()));
    for (const std::int32_t position : foundStaff)
        AppendEntry(out, staffs.StaffItems.at(static_cast<std::size_t>(position)));
    out.insert(out.end(), Trailer.begin(), Trailer.end());
    return out;
}

std::filesystem::path SearchFilePath(const std::filesystem::path& name) {
    std::filesystem::path file = name;
    file += ".pls";
    return std::filesystem::path("search") / file;
}

bool WriteSearchFile(TSearchFileKind kind, const std::filesystem::path& name,
                     const TFoundStaff& foundStaff, const TcmStaffs& staffs,
                     const TSearchFilePrompts& prompts) {
    if (!files::IsPlainFileName(name))
        throw TWriteError("Cannot write search file: \"" + ShownName(name) +
                          "\" is not a plain file name (" + files::PlainFileNameRule() + ").");

    const fs::path path = SearchFilePath(name);
    CheckSearchDirectory(path);
    const auto agreed = [&] {
        return prompts.Confirm && prompts.Confirm(DisplayName(name) + " exists. Overwrite?");
    };
    bool replace = EntryExists(path);
    if (replace && !agreed())
        return false;

    const std::vector<std::uint8_t> bytes = BuildSearchFile(kind, foundStaff, staffs);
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

    if (prompts.Inform)
        prompts.Inform(DisplayName(name) + " saved." + std::to_string(foundStaff.size()) +
                       " player(s) found.");
    return true;
}

} // namespace bkw
