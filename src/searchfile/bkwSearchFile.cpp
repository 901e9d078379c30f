/*
 * Builds the bytes of a .pls file in memory and puts them into the search folder as one finished
 * file. WriteSearchFile checks the name, then the folder, then whether an entry is in the way, and
 * asks about that entry before it begins a file. BuildSearchFile lays down a fixed header, one
 * record for each position in the list and a fixed trailer. TPendingFile takes the bytes, and its
 * Place tells whether they got the name; if not, the loop asks or tries again.
 */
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

// The array type fixes the length: a surplus byte does not compile, but a missing one is silently
// filled with zero at the end.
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

// Writes a field of exactly `width` bytes, the text first and zeros after it: the 13 characters of
// Title get 88 zeros to make 101. The text must not be longer than `width`, since the unsigned
// subtraction would wrap to a huge count.
void AppendText(std::vector<std::uint8_t>& out, const char* text, std::size_t width) {
    const std::size_t length = std::strlen(text);
    out.insert(out.end(), text, text + length);
    out.insert(out.end(), width - length, 0);
}

// Low byte first whatever the machine's own byte order: a count of 300, 0x12C, becomes 2C 01 00
// 00.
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

// Raises the error for a "search" that is missing or is not a folder.
void CheckSearchDirectory(const fs::path& target) {
    std::error_code error;
    const fs::file_status folder = fs::status(target.parent_path(), error);
    if (fs::is_directory(folder))
        return;
    // The type none means the status itself could not be read. This test comes first because
    // current_path below overwrites `error`.
    if (folder.type() == fs::file_type::none)
        throw WriteError("create", target, error);
    const std::string where = Quoted(fs::current_path(error));
    if (fs::exists(folder))
        throw WriteError("create", target, "\"search\" in " + where + " is not a directory");
    throw WriteError("create", target, "the directory \"search\" does not exist in " + where);
}

// True when a directory entry of any kind is at `target`, a dangling or looping link too: the
// user must agree before it is replaced. A folder is refused.
bool EntryExists(const fs::path& target) {
    std::error_code error;
    // symlink_status looks at the entry itself, so a link counts as an entry even when it leads to
    // nothing or to a folder.
    const fs::file_status entry = fs::symlink_status(target, error);
    switch (entry.type()) {
    case fs::file_type::not_found:
        return false;
    case fs::file_type::none:
        throw WriteError("create", target, error);
    case fs::file_type::directory:
        throw WriteError("create", target, "it is a folder, not a file");
    default:
        return true;
    }
}

} // namespace

std::vector<std::uint8_t> BuildSearchFile(TSearchFileKind kind, const TFoundStaff& foundStaff,
                                          const TcmStaffs& staffs) {
    std::vector<std::uint8_t> out;
    // The header is 5 + 1 + 101 + 252 + 8 + 4 = 371 bytes, so two entries give 371 + 88 + 186 =
    // 645. A change to a field's width has to be matched in the size constants.
    out.reserve(SearchFileSize(foundStaff.size()));
    out.insert(out.end(), Signature.begin(), Signature.end());
    out.push_back(kind == TSearchFileKind::skPlayerSearch ? PlayerSearchType : ShortListType);
    AppendText(out, Title, TitleWidth);
    AppendText(out, Author, AuthorWidth);
    out.insert(out.end(), FixedBytes.begin(), FixedBytes.end());
    AppendU32(out, static_cast<std::uint32_t>(foundStaff.size()));
    // Entries keep the order of the list. A negative position turns into a huge index, which the
    // bounds check in at() rejects with an exception.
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
    // Has to come before the path is built: joining an absolute name to "search" would drop the
    // folder.
    if (!files::IsPlainFileName(name))
        throw TWriteError("Cannot write search file: \"" + ShownName(name) +
                          "\" is not a plain file name (" + files::PlainFileNameRule() + ").");

    const fs::path path = SearchFilePath(name);
    CheckSearchDirectory(path);
    // Without a Confirm callback the answer is no, so an existing entry is not replaced unasked.
    const auto agreed = [&] {
        return prompts.Confirm && prompts.Confirm(DisplayName(name) + " exists. Overwrite?");
    };
    bool replace = EntryExists(path);
    if (replace && !agreed())
        return false;

    // Built before the pending file exists, so a bad position ends the call with nothing written.
    const std::vector<std::uint8_t> bytes = BuildSearchFile(kind, foundStaff, staffs);
    // Each round makes a new pending file, because `replace` is handed over when it is
    // constructed. If Place fails in round 0 and the entry has vanished again, round 1 runs
    // without a question; from then on each failure asks.
    for (int round = 0;; ++round) {
        files::TPendingFile file(path, replace);
        file.Write(bytes.data(), bytes.size());
        if (file.Place())
            break;
        // An entry appeared at the path since it was looked at, and the user has not agreed
        // to replace it: ask now. A folder is refused; an entry gone again gets one more try.
        if (EntryExists(path) || round > 0) {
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
