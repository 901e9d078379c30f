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
#include <string_view>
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

// A message as it is shown on the console. Names in it come from the command line or a file, so
// control bytes become "\xHH" and cannot move the cursor or rewrite what the user reads: 0x00-0x1F,
// 0x7F, the C1 controls U+0080-U+009F in UTF-8 (C2 80-C2 9F), and a byte 0x80-0x9F that is not
// part of a well-formed UTF-8 sequence. Every other byte is kept: all other UTF-8, and 8-bit
// letters (0xA0-0xFF) outside UTF-8.
std::string ShownText(std::string_view message);

// A nation name as a --list field. 0x00-0x1F, 0x7F, C2 80-C2 9F and the backslash become "\xHH",
// so the line keeps its tabs as the only separators and the stored bytes can be read back. Every
// other byte is printed as stored: the game's 8-bit text, where 0x80-0x9F are letters too.
std::string ListField(std::string_view text);

// Writes "bkw-search: <message>" as one line, shown as ShownText.
void Report(std::ostream& err, const std::string& message);

// One line of --list: staff position, age, nation, second nation, ability, potential, roles,
// separated by tabs. Positions outside their table give "-"; nation names are ListField.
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

// RunTool on the standard output and error, whose every write and whose close at the end are
// checked. A failure prints "bkw-search: write error: <reason>" where standard error still works,
// and the exit status is then ecWriteFailed.
int RunProgram(const std::vector<std::string>& arguments, std::istream& in, bool hasTerminal);

} // namespace bkw::cli
