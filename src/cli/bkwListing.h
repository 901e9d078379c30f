// The output of --list, --nations and --show: a line per match, nation or entry, its fields
// separated by tabs.
#pragma once

#include "cli/bkwConsoleText.h"
#include "matching/bkwSearch.h"
#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"
#include "searchfile/bkwSearchFile.h"

#include <cstdint>
#include <vector>

namespace bkw::cli {

// --list: a line per match: staff position, age, nation, second nation, ability, potential,
// roles. Positions outside their table give "-"; nation names are NationField.
void ListMatches(const TConsole& console, const TFoundStaff& found, const TcmNations& nations,
                 const TcmStaffs& staffs);

// --nations: a line per nation: position, name as NationField, "EU" or "non-EU".
void ListNationTable(const TConsole& console, const TcmNations& nations);

// The savegame that --show finds a file's entries in: for each entry the position of the first
// staff record with its identity (StaffPositionsOf), and the tables.
struct TEntriesFound {
    std::vector<std::int32_t> Positions;
    const TcmNations& Nations;
    const TcmStaffs& Staffs;
};

// --show: the file's kind ("player-search" or "shortlist") and number of entries, a tab between
// them, then a line per entry. With `found` an entry's line is the --list line of its staff
// record, or "not found", a tab and the identity in hex; without, it is the entry's place in the
// file, from 0, a tab and the identity in hex. The identity is shown in the staff record's order
// of bytes, 48 lowercase hex digits. True unless an entry was not found.
bool ShowEntries(const TConsole& console, const TSearchFileContent& content,
                 const TEntriesFound* found);

} // namespace bkw::cli
