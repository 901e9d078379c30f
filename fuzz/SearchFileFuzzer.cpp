// Fuzzes the search-file reader from arbitrary bytes: an error or a content, never a crash. A file
// that reads is written back byte for byte as it was, and players added to it come after its
// entries, each identity once.
#include "files/bkwFileError.h"
#include "searchfile/bkwSearchFileAppend.h"
#include "searchfile/bkwSearchFileReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <stdlib.h>

namespace {

namespace fs = std::filesystem;

fs::path WorkDir;

void RemoveWorkDir() {
    std::error_code ignored;
    fs::remove_all(WorkDir, ignored);
}

void Check(bool holds, const char* what) {
    if (holds)
        return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// The search file at `path`, or nothing when the file layer refuses it.
std::optional<bkw::TSearchFileContent> ReadOrNothing(const fs::path& path) {
    try {
        return bkw::ReadSearchFile(path);
    } catch (const bkw::TFileError&) {
        return std::nullopt;
    }
}

void WriteInput(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    Check(file != nullptr, "the input's file can be made");
    Check(size == 0 || std::fwrite(data, 1, size, file) == size, "the input can be written");
    Check(std::fclose(file) == 0, "the input's file can be closed");
}

// Eight staff members: the first has the identity of the file's first entry, if it has one, and
// the last two share one identity; the others are new.
bkw::TcmStaffs StaffFor(const bkw::TSearchFileContent& content) {
    bkw::TcmStaffs staffs;
    for (std::uint8_t k = 0; k < 8; ++k) {
        bkw::TStaffRecord staff;
        staff.Bytes.fill(static_cast<std::uint8_t>(k == 7 ? 6 : k));
        staffs.StaffItems.push_back(staff);
    }
    if (!content.Entries.empty()) {
        const bkw::TStaffIdentity first = bkw::IdentityOf(content.Entries.front());
        std::copy(first.begin(), first.end(), staffs.StaffItems[0].Bytes.begin());
    }
    staffs.StaffCount = 8;
    return staffs;
}

void CheckAddition(bkw::TSearchFileContent content) {
    const bkw::TcmStaffs staffs = StaffFor(content);
    const bkw::TFoundStaff all = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<bkw::TSearchFileEntry> before = content.Entries;
    std::set<bkw::TStaffIdentity> known;
    for (const bkw::TSearchFileEntry& entry : before)
        known.insert(bkw::IdentityOf(entry));

    const bkw::TAppendCount count = bkw::AddMatches(content, all, staffs, "fuzz.pls");

    Check(count.Added + count.AlreadyThere == all.size(), "every player is counted once");
    Check(content.Entries.size() == before.size() + count.Added, "the added ones are the new ones");
    Check(std::equal(before.begin(), before.end(), content.Entries.begin()),
          "the file's entries stay first, as they were");
    std::set<bkw::TStaffIdentity> fresh;
    for (std::size_t i = before.size(); i < content.Entries.size(); ++i) {
        const bkw::TStaffIdentity identity = bkw::IdentityOf(content.Entries[i]);
        Check(known.count(identity) == 0, "no added player was in the file");
        Check(fresh.insert(identity).second, "no player is added twice");
    }
    const std::vector<std::uint8_t> bytes = bkw::SearchFileBytes(content);
    const fs::path added = WorkDir / "added.pls";
    WriteInput(added, bytes.data(), bytes.size());
    const std::optional<bkw::TSearchFileContent> again = ReadOrNothing(added);
    Check(again && again->Entries == content.Entries, "the file with the players added reads back");
}

} // namespace

// One working directory for the whole run.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "bkw-fuzz-searchfile-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    WorkDir = pattern;
    std::atexit(RemoveWorkDir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path path = WorkDir / "fuzz.pls";
    WriteInput(path, data, size);
    const std::optional<bkw::TSearchFileContent> read = ReadOrNothing(path);
    if (!read)
        return 0;
    const std::vector<std::uint8_t> bytes = bkw::SearchFileBytes(*read);
    Check(bytes == std::vector<std::uint8_t>(data, data + size), "the file is written back as is");
    CheckAddition(*read);
    return 0;
}
