// One run of bkw-search: parse the arguments, load the savegame, collect the matches, list them
// or write the file.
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
    ruWritten,
    ruListed,
    ruNoneFound,
    ruLoadFailed,
    ruWriteFailed,
    ruOverwriteDeclined,
};

// Where the run talks to the user. `Out` carries the result (the saved message or the listed
// matches), `Err` every other message; `In` answers the overwrite question when `HasTerminal`.
struct TConsole {
    std::ostream& Out;
    std::ostream& Err;
    std::istream& In;
    bool HasTerminal;
};

// Writes "bkw-search: <message>" as one line.
void Report(std::ostream& err, const std::string& message);

// One line of --list: staff position, age, nation, second nation, ability, potential, roles,
// separated by tabs. Positions outside their table give "-".
std::string MatchLine(std::int32_t staffPosition, const TcmNations& nations,
                      const TcmStaffs& staffs);

TRunOutcome RunSearch(const TSearchOptions& options, const TConsole& console);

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

} // namespace bkw::cli
