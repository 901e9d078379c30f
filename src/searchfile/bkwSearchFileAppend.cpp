#include "searchfile/bkwSearchFileAppend.h"

#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"
#include "searchfile/bkwSearchFileReader.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bkw {
namespace {

namespace fs = std::filesystem;

// The identities of the entries, sorted.
std::vector<TStaffIdentity> KnownIdentities(const TSearchFileContent& content) {
    std::vector<TStaffIdentity> known;
    known.reserve(content.Entries.size());
    for (const TSearchFileEntry& entry : content.Entries)
        known.push_back(IdentityOf(entry));
    std::sort(known.begin(), known.end());
    return known;
}

// The places in `foundStaff` of the staff to add: identity in no entry, first of its identity.
std::vector<std::size_t> NewPlayers(const TSearchFileContent& content,
                                    const TFoundStaff& foundStaff, const TcmStaffs& staffs) {
    const std::vector<TStaffIdentity> known = KnownIdentities(content);
    std::vector<std::pair<TStaffIdentity, std::size_t>> fresh;
    for (std::size_t i = 0; i < foundStaff.size(); ++i) {
        const std::size_t position = static_cast<std::size_t>(foundStaff[i]);
        const TStaffIdentity identity = IdentityOf(staffs.StaffItems.at(position));
        if (!std::binary_search(known.begin(), known.end(), identity))
            fresh.emplace_back(identity, i);
    }
    // Each identity once, the first in staff order: sorted by identity, then by place.
    std::sort(fresh.begin(), fresh.end());
    fresh.erase(std::unique(fresh.begin(), fresh.end(),
                            [](const auto& a, const auto& b) { return a.first == b.first; }),
                fresh.end());
    std::vector<std::size_t> places;
    places.reserve(fresh.size());
    for (const auto& player : fresh)
        places.push_back(player.second);
    std::sort(places.begin(), places.end());
    return places;
}

// The file at the path as it is, or nothing when nothing is there (a link to nothing included).
std::optional<TSearchFileContent> ExistingFile(const fs::path& path) {
    if (!files::FileExists(path))
        return std::nullopt;
    return ReadSearchFile(path);
}

// True when the file at `path` is still the one that `content` was read from, before entries
// were added after its first `read`; or still none, when there was none.
bool StillAsRead(const fs::path& path, bool wasThere, const TSearchFileContent& content,
                 std::size_t read) {
    const std::optional<TSearchFileContent> now = ExistingFile(path);
    if (!now || !wasThere)
        return !now && !wasThere;
    return now->Head == content.Head && now->Closing == content.Closing &&
           now->Entries.size() == read &&
           std::equal(now->Entries.begin(), now->Entries.end(), content.Entries.begin());
}

std::string CountText(const TAppendCount& count) {
    return std::to_string(count.Added) + " player(s) added, " + std::to_string(count.AlreadyThere) +
           " already in it.";
}

} // namespace

void CheckEntryCount(const fs::path& path, std::uint64_t existing, std::uint64_t added) {
    if (existing <= SearchFileMaxEntries && added <= SearchFileMaxEntries - existing)
        return;
    throw WriteError("write", path,
                     "it would hold " + std::to_string(existing) + " + " + std::to_string(added) +
                         " entries, more than the " + std::to_string(SearchFileMaxEntries) +
                         " its count can hold");
}

TAppendCount AddMatches(TSearchFileContent& content, const TFoundStaff& foundStaff,
                        const TcmStaffs& staffs, const fs::path& path) {
    const std::vector<std::size_t> places = NewPlayers(content, foundStaff, staffs);
    CheckEntryCount(path, content.Entries.size(), places.size());
    content.Entries.reserve(content.Entries.size() + places.size());
    for (const std::size_t place : places)
        content.Entries.push_back(
            EntryFor(staffs.StaffItems.at(static_cast<std::size_t>(foundStaff[place]))));
    return {places.size(), foundStaff.size() - places.size()};
}

TAppendResult AppendToSearchFile(TSearchFileKind kind, const fs::path& name,
                                 const TFoundStaff& foundStaff, const TcmStaffs& staffs,
                                 const TSearchFilePrompts& prompts) {
    // Held from before the file is read until the new one is in place: no run of ours changes
    // the file in between.
    const TSearchFileWrite write(name);
    std::optional<TSearchFileContent> existing = ExistingFile(write.Path());

    TAppendResult result;
    result.FileKind = existing ? existing->Kind() : kind;
    if (result.FileKind != kind) {
        result.Outcome = TAppendOutcome::KindDiffers;
        return result;
    }
    const bool wasThere = existing.has_value();
    const std::size_t read = wasThere ? existing->Entries.size() : 0;
    TSearchFileContent content = existing ? std::move(*existing) : NewSearchFileContent(kind);
    existing.reset();
    result.Count = AddMatches(content, foundStaff, staffs, write.Path());

    const std::string shown = SearchFileDisplayName(name);
    if (result.Count.Added == 0) {
        result.Outcome = TAppendOutcome::NothingToAdd;
        if (prompts.Inform)
            prompts.Inform(shown + " unchanged. " + CountText(result.Count));
        return result;
    }
    // An entry that is no file this run read (a link to nothing) is replaced, and the question
    // says so.
    const std::string question =
        wasThere
            ? shown + " exists. Add " + std::to_string(result.Count.Added) + " player(s) to it?"
            : OverwriteQuestion(name);
    if (write.EntryThere() && !Agreed(prompts, question))
        return result;
    // Another program, which does not take the lock, may have changed the file while the
    // question was open: what this run built on would then replace what is there now.
    if (!StillAsRead(write.Path(), wasThere, content, read))
        throw WriteError("write", write.Path(),
                         "another program changed it after it was read, so nothing was added");
    write.Place(content);
    result.Outcome = TAppendOutcome::Written;
    if (prompts.Inform)
        prompts.Inform(shown + " saved. " + CountText(result.Count));
    return result;
}

} // namespace bkw
