// Adding players to an existing player-search or shortlist file, so that one shortlist can
// gather the players of several searches.
#pragma once

#include "matching/bkwSearch.h"
#include "savegame/bkwStaff.h"
#include "searchfile/bkwSearchFile.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace bkw {

// How many of the players given went into the file, and how many were in it already.
struct TAppendCount {
    std::size_t Added = 0;
    std::size_t AlreadyThere = 0;
};

// Raises TWriteError when the file at `path` would hold `existing` + `added` entries, more than
// its count can hold (SearchFileMaxEntries).
void CheckEntryCount(const std::filesystem::path& path, std::uint64_t existing,
                     std::uint64_t added);

// Adds to `content` the staff of `foundStaff` whose identity no entry has yet, in the order of
// `foundStaff`, each identity once. The entries there keep their place and their bytes. Raises
// TWriteError (naming `path`) when the file would pass SearchFileMaxEntries.
TAppendCount AddMatches(TSearchFileContent& content, const TFoundStaff& foundStaff,
                        const TcmStaffs& staffs, const std::filesystem::path& path);

enum class TAppendOutcome {
    Written,
    NothingToAdd, // every player is in the file already: nothing is written
    KindDiffers,  // the file is of the other kind: nothing is written
    Declined,     // the user did not agree to change the file
};

struct TAppendResult {
    TAppendOutcome Outcome = TAppendOutcome::Declined;
    TSearchFileKind FileKind = TSearchFileKind::skPlayerSearch; // of the file at the path
    TAppendCount Count;
};

// Adds the players of `foundStaff` to the search file `name` in ./search/ (AddMatches), under
// the folder's lock, which it takes before it reads the file (TSearchFileWrite). The file's kind,
// head and closing block stay as they are; a file of another kind than `kind` is left alone. A
// missing file is made of `kind`, with the players once each. Before an existing file is changed
// it asks "Brackwell <name>.pls exists. Add N player(s) to it?" (WriteSearchFile's question for
// an entry that is no file it read, a link to nothing). The new file is written as
// WriteSearchFile writes it, and only when the file at the path is still the one read: one that
// another program changed meanwhile is the TWriteError, and stays. Then the message is
// "Brackwell <name>.pls saved. N player(s) added, M already in it.", or, when nothing is new,
// "Brackwell <name>.pls unchanged. 0 player(s) added, M already in it.". Raises TWriteError when
// the file cannot be written, and ReadSearchFile's errors when the file there cannot be read.
TAppendResult AppendToSearchFile(TSearchFileKind kind, const std::filesystem::path& name,
                                 const TFoundStaff& foundStaff, const TcmStaffs& staffs,
                                 const TSearchFilePrompts& prompts);

} // namespace bkw
