// One run of bkw-search: parse the arguments, load the savegame, collect the matches, list them
// or write the file; or print the savegame's nation table, or show a search file.
#pragma once

#include "cli/bkwArguments.h"
#include "cli/bkwConsoleText.h"
#include "cli/bkwExitStatus.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace bkw::cli {

// The whole program on the arguments that follow its name: a search, whose matches it lists or
// writes; the savegame's nation table (ListNationTable); or a search file shown (ShowEntries),
// its entries found in the savegame when one is given. Returns its exit status.
int RunTool(const std::vector<std::string>& arguments, const TConsole& console);

// RunTool on the standard output and error, whose every write and whose close at the end are
// checked. A failure prints "bkw-search: write error: <reason>" where standard error still works,
// and the exit status is then ecWriteFailed; a closed pipe where the system does not end the
// program for it (Windows) ends the output quietly with that status. An exception that escapes
// the run is reported as one sentence (ReportUnexpected), with ecUnexpected.
int RunProgram(const std::vector<std::string>& arguments, std::istream& in, bool hasTerminal);

} // namespace bkw::cli
