// One run of bkw-search: parse the arguments, load the savegame, collect the matches, list them
// or write the file; or print the savegame's nation table.
#pragma once

#include "cli/bkwArguments.h"
#include "cli/bkwConsoleText.h"
#include "matching/bkwSearch.h"
#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace bkw::cli {

enum class TRunOutcome {
    Written,
    Listed,
    Shown,
    NoneFound,
    NothingAdded, // --append: every match is in the file already
    LoadFailed,
    SearchFailed, // out of memory while searching or listing
    WriteFailed,
    OverwriteDeclined,
    ReadFailed,    // the search file to show or to add to could not be read
    NotAllFound,   // --show: an entry is in no staff record of the savegame
    UnknownNation, // --nation named no nation of the savegame, or began the names of several
    KindDiffers,   // --append: the file is of the other kind
};

// Where the run talks to the user. `Out` carries the result (the saved message or the listed
// matches), `Err` every other message; `In` answers the overwrite question when `HasTerminal`.
// Nation names are shown in `Charset`.
struct TConsole {
    std::ostream& Out;
    std::ostream& Err;
    std::istream& In;
    bool HasTerminal;
    TCharset Charset = TCharset::Utf8;
};

// One line of --list: staff position, age, nation, second nation, ability, potential, roles,
// separated by tabs. Positions outside their table give "-"; nation names are NationField.
std::string MatchLine(std::int32_t staffPosition, const TcmNations& nations,
                      const TcmStaffs& staffs, TCharset charset);

TRunOutcome RunSearch(const TSearchOptions& options, const TConsole& console);

// One line of --nations: position, name as NationField, "EU" or "non-EU", separated by tabs.
std::string NationLine(std::int32_t position, const TNationRecord& nation, TCharset charset);

// Loads the savegame and prints its nation table, a NationLine per nation.
TRunOutcome ListNations(const TSearchOptions& options, const TConsole& console);

// --show: prints the search file's kind ("player-search" or "shortlist") and number of entries,
// a tab between them, then a line per entry. With a savegame an entry's line is the MatchLine of
// the first staff record with its identity, or "not found", a tab and the identity in hex; without
// one it is the entry's place in the file, from 0, a tab and the identity in hex. The identity is
// shown in the staff record's order of bytes, 48 lowercase hex digits.
TRunOutcome ShowSearchFile(const TSearchOptions& options, const TConsole& console);

// Exit statuses of the program.
enum TExitCode : int {
    ecSuccess = 0,
    ecNoneFound = 1,
    ecUsage = 2,
    ecLoadFailed = 3,
    ecWriteFailed = 4,
    ecReadFailed = 5,
    ecNotAllFound = 6,
    ecUnexpected = 7, // an exception that no step of the run expects
};

// The whole program on the arguments that follow its name; returns its exit status.
int RunTool(const std::vector<std::string>& arguments, const TConsole& console);

// RunTool on the standard output and error, whose every write and whose close at the end are
// checked. A failure prints "bkw-search: write error: <reason>" where standard error still works,
// and the exit status is then ecWriteFailed; a closed pipe where the system does not end the
// program for it (Windows) ends the output quietly with that status. An exception that escapes
// the run is reported as one sentence, with ecUnexpected.
int RunProgram(const std::vector<std::string>& arguments, std::istream& in, bool hasTerminal);

// The last resort: std::terminate (an exception that escapes even RunProgram, or one thrown where
// none may be) writes one sentence to standard error and ends the program with ecUnexpected,
// instead of aborting with a core.
void InstallLastResort();

} // namespace bkw::cli
