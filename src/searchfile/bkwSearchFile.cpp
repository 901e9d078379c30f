#include "searchfile/bkwSearchFile.h"

#include "savegame/bkwCommon.h"
#include "savegame/bkwFileCalls.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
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
    return "Brackwell " + PathText(name) + ".pls";
}

// The name in a message; a NUL would end the message there, so it is shown as \0.
std::string ShownName(const fs::path& name) {
    std::string shown;
    for (const char c : PathText(name))
        shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    return shown;
}

#ifdef _WIN32
// A colon would make "C:name" a path on drive C; the other characters and the control
// characters cannot be part of a file name on Windows.
constexpr std::wstring_view NameBreakers(L"/\\:<>\"|?*\0", 10);
constexpr char NameRule[] = "it must not hold / \\ : < > \" | ? * or a control character, nor be a "
                            "device name such as CON, NUL, COM1 or LPT1";

bool IsDeviceName(std::wstring_view name) {
    // The part before the first dot names the device ("con.pls" is the console); Windows
    // also ignores spaces at its end.
    std::wstring base(name.substr(0, name.find(L'.')));
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        if (c >= L'a' && c <= L'z')
            c = static_cast<wchar_t>(c - L'a' + L'A');
    if (base == L"CON" || base == L"PRN" || base == L"AUX" || base == L"NUL")
        return true;
    if (base.size() != 4 || (base.compare(0, 3, L"COM") != 0 && base.compare(0, 3, L"LPT") != 0))
        return false;
    // COM1 to COM9 and LPT1 to LPT9, and the superscript digits Windows takes for 1, 2 and 3.
    const wchar_t digit = base[3];
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' ||
           digit == L'\u00B3';
}

bool IsPlainFileName(const fs::path& name) {
    const std::wstring& text = name.native();
    if (text.find_first_of(NameBreakers) != std::wstring::npos)
        return false;
    if (std::any_of(text.begin(), text.end(), [](wchar_t c) { return c >= 1 && c <= 31; }))
        return false;
    return !IsDeviceName(text);
}
#else
constexpr std::string_view NameBreakers("/\\\0", 3);
constexpr char NameRule[] = "it must not hold / or \\";

bool IsPlainFileName(const fs::path& name) {
    return name.native().find_first_of(NameBreakers) == std::string::npos;
}
#endif

// Raises the error for a "search" that is missing or is not a folder.
void CheckSearchDirectory(const fs::path& target) {
    std::error_code error;
    const fs::file_status folder = fs::status(target.parent_path(), error);
    if (fs::is_directory(folder))
        return;
    const std::string where = Quoted(fs::current_path(error));
    if (fs::exists(folder))
        throw WriteError("create", target, "\"search\" in " + where + " is not a directory");
    throw WriteError("create", target, "the directory \"search\" does not exist in " + where);
}

// True when a directory entry of any kind is at `target`, a dangling or looping link too: the
// user must agree before it is replaced. A folder is refused.
bool EntryExists(const fs::path& target) {
    std::error_code error;
    const fs::file_status entry = fs::symlink_status(target, error);
    switch (entry.type()) {
    case fs::file_type::not_found:
        return false;
    case fs::file_type::none:
        throw WriteError("create", target, filecalls::ErrorText(error));
    case fs::file_type::directory:
        throw WriteError("create", target, "it is a folder, not a file");
    default:
        return true;
    }
}

// The permission bits of the file a replacement takes the place of.
std::optional<fs::perms> ReplacedPermissions(const fs::path& target) {
    std::error_code error;
    const fs::file_status file = fs::status(target, error);
    if (!fs::is_regular_file(file))
        return std::nullopt;
    return file.permissions();
}

// Runs one step of the write; a failure becomes the TWriteError of `action` on the target.
template <typename TStep> auto Step(std::string_view action, const fs::path& target, TStep&& step) {
    try {
        return step();
    } catch (const std::system_error& error) {
        throw WriteError(action, target, filecalls::ErrorText(error.code()));
    }
}

// Gives the written file the target's name; false when, not replacing, an entry is there.
bool Place(filecalls::TPendingFile& file, const fs::path& target, bool replace) {
    return Step(replace ? "replace" : "create", target, [&] {
        if (replace)
            if (const std::optional<fs::perms> permissions = ReplacedPermissions(target))
                file.SetPermissions(*permissions);
        return file.Place(replace);
    });
}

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
                     const TSearchFileDialogs& dialogs) {
    if (!IsPlainFileName(name))
        throw TWriteError("Cannot write search file: \"" + ShownName(name) +
                          "\" is not a plain file name (" + NameRule + ").");

    const fs::path path = SearchFilePath(name);
    CheckSearchDirectory(path);
    const auto agreed = [&] {
        return dialogs.Confirm && dialogs.Confirm(DisplayName(name) + " exists. Overwrite?");
    };
    bool replace = EntryExists(path);
    if (replace && !agreed())
        return false;

    const std::vector<std::uint8_t> bytes = BuildSearchFile(kind, foundStaff, staffs);
    std::optional<filecalls::TPendingFile> file;
    Step("create", path, [&] { file.emplace(path); });
    Step("write", path, [&] {
        file->Write(bytes.data(), bytes.size());
        file->Flush();
    });
    for (int round = 0; !Place(*file, path, replace); ++round) {
        // An entry appeared at the path since it was looked at, and the user has not agreed
        // to replace it: ask now. A folder is refused; an entry gone again gets one more try.
        if (EntryExists(path) || round > 0) {
            if (!agreed())
                return false;
            replace = true;
        }
    }

    if (dialogs.Inform)
        dialogs.Inform(DisplayName(name) + " saved." + std::to_string(foundStaff.size()) +
                       " player(s) found.");
    return true;
}

} // namespace bkw
