#include "searchfile/bkwSearchFile.h"

#include "savegame/bkwCommon.h"
#include "savegame/bkwFileCalls.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string_view>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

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

std::string DisplayName(const std::string& name) {
    return "Brackwell " + name + ".pls";
}

#ifdef _WIN32
// On Windows a colon would make "C:name" a path on drive C, outside the search directory.
constexpr std::string_view NameBreakers("/\\:\0", 4);
constexpr char NameBreakersText[] = "/ or \\ or :";
#else
constexpr std::string_view NameBreakers("/\\\0", 3);
constexpr char NameBreakersText[] = "/ or \\";
#endif

bool IsPlainFileName(const std::string& name) {
    if (name == "." || name == "..")
        return false;
    return name.find_first_of(NameBreakers) == std::string::npos;
}

std::FILE* OpenForWriting(const std::filesystem::path& path) {
#ifdef _WIN32
    return filecalls::Open(path, "wb");
#else
    return filecalls::Open(path, "wbx");
#endif
}

std::filesystem::path TemporaryPathFor(const std::filesystem::path& target) {
    std::random_device entropy;
    return target.parent_path() /
           ("." + target.filename().string() + "." + std::to_string(entropy()) + ".tmp");
}

bool FlushToDisk(std::FILE* file) {
    if (std::fflush(file) != 0)
        return false;
#ifndef _WIN32
    if (fsync(fileno(file)) != 0)
        return false;
#endif
    return true;
}

// Writes `bytes` to a new temporary file beside `target` and renames it over the target.
// On failure nothing is left behind and an existing target keeps its bytes.
void ReplaceFile(const std::filesystem::path& target, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::path temporary;
    std::FILE* file = nullptr;
    for (int attempt = 0; attempt < 8 && file == nullptr; ++attempt) {
        temporary = TemporaryPathFor(target);
        errno = 0;
        file = OpenForWriting(temporary);
        if (file == nullptr && errno != EEXIST)
            break;
    }
    if (file == nullptr) {
        throw WriteError("create", target, ErrnoText(errno));
    }

    errno = 0;
    const bool written =
        std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && FlushToDisk(file);
    const int writeError = errno;
    const bool closed = std::fclose(file) == 0;
    std::error_code ignored;
    if (!written || !closed) {
        std::filesystem::remove(temporary, ignored);
        throw WriteError("write", target, ErrnoText(writeError));
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, target, renameError);
    if (renameError) {
        std::filesystem::remove(temporary, ignored);
        throw WriteError("replace", target, renameError.message());
    }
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

std::filesystem::path SearchFilePath(const std::string& name) {
    return std::filesystem::path("search") / std::filesystem::path(name + ".pls");
}

bool WriteSearchFile(TSearchFileKind kind, const std::string& name, const TFoundStaff& foundStaff,
                     const TcmStaffs& staffs, const TSearchFileDialogs& dialogs) {
    if (!IsPlainFileName(name))
        throw TWriteError("Cannot write search file: \"" + name +
                          "\" is not a plain file name (it must not hold " + NameBreakersText +
                          " or be . or ..).");

    const std::filesystem::path path = SearchFilePath(name);
    std::error_code error;
    if (!std::filesystem::is_directory(path.parent_path(), error))
        throw WriteError("create", path,
                         "the directory \"search\" does not exist in " +
                             Quoted(std::filesystem::current_path(error)));

    if (std::filesystem::exists(path, error) &&
        !(dialogs.Confirm && dialogs.Confirm(DisplayName(name) + " exists. Overwrite?")))
        return false;

    ReplaceFile(path, BuildSearchFile(kind, foundStaff, staffs));
    if (dialogs.Inform)
        dialogs.Inform(DisplayName(name) + " saved." + std::to_string(foundStaff.size()) +
                       " player(s) found.");
    return true;
}

} // namespace bkw
