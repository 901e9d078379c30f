// One run of bkw-search: parse the arguments, load the savegame, collect the matches, list them
// or write the file; or print the savegame's nation table.
#pragma once

#include "cli/bkwArguments.h"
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
    NoneFound,
    LoadFailed,
    WriteFailed,
    OverwriteDeclined,
    UnknownNation, // --nation named no nation of the savegame
};

// Where the run talks to the user. `Out` carries the result (the saved message or the listed
// matches), `Err` every other message; `In` answers the overwrite question when `HasTerminal`.
struct TConsole {
    std::ostream& Out;
    std::ostream& Err;
    std::istream& In;
    bool HasTerminal;
};

// One line of --list: staff position, age, nation, second nation, ability, potential, roles,
// separated by tabs. Positions outside their table give "-"; nation names are ListField.
std::string MatchLine(std::int32_t staffPosition, const TcmNations& nations,
                      const TcmStaffs& staffs);

TRunOutcome RunSearch(const TSearchOptions& options, const TConsole& console);

// The positions of the nations named `typed`, in table order. A nation is named so when its name
// is `typed` byte for byte, or when its name read in the game's code page (Utf8FromSaveGameText)
// is the UTF-8 text `typed`.
std::vector<std::int32_t> NationsNamed(const TcmNations& nations, const std::string& typed);

// One line of --nations: position, name as ListField, "EU" or "non-EU", separated by tabs.
std::string NationLine(std::int32_t position, const TNationRecord& nation);

// Loads the savegame and prints its nation table, a NationLine per nation.
TRunOutcome ListNations(const TSearchOptions& options, const TConsole& console);

// Exit statuses of the program.
enum TExitCode : int {
    ecSuccess = 0,
    ecNoneFound = 1,
    ecUsage = 2,
    ecLoadFailed = 3,
    ecWriteFailed = 4,
};

// The whole program on the arguments that follow its name; returns its exit status.
int RunTool(const std::vector<std::string>& arguments, const TConsole& console);

// RunTool on the standard output and error, whose every write and whose close at the end are
// checked. A failure prints "bkw-search: write error: <reason>" where standard error still works,
// and the exit status is then ecWriteFailed.
int RunProgram(const std::vector<std::string>& arguments, std::istream& in, bool hasTerminal);

} // namespace bkw::cli
