#include "cli/bkwSearchCommand.h"

#include "cli/bkwConsoleText.h"
#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"
#include "files/bkwProcess.h"
#include "savegame/bkwLoad.h"
#include "savegame/bkwSaveGameText.h"
#include "searchfile/bkwSearchFile.h"
#include "version/bkwVersion.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <istream>
#include <optional>
#include <ostream>
#include <vector>

namespace bkw::cli {
namespace {

const std::string Unknown = "-";

std::string NationName(const TcmNations& nations, std::int32_t position) {
    const TNationRecord* nation = nations.At(position);
    return nation != nullptr ? ListField(nation->Name()) : Unknown;
}

std::string FittedRoles(const TPlayerRecord& player) {
    std::string roles;
    for (const TRole role : AllRoles) {
        if (!player.Fits(role))
            continue;
        if (!roles.empty())
            roles += ",";
        roles += RoleName(role);
    }
    return roles.empty() ? "none" : roles;
}

// Loads the savegame into the tables; reports why when it cannot.
bool LoadTables(const TSearchOptions& options, const TConsole& console, TcmNations& nations,
                TcmStaffs& staffs) {
    try {
        const TLoadResult result = LoadSaveGame(options.SaveGame, nullptr, nations, staffs);
        if (result.Outcome == TLoadOutcome::loNoFile) {
            Report(console.Err, NoFileText);
            return false;
        }
        if (result.Outcome == TLoadOutcome::loCompressed) {
            Report(console.Err, CompressedText);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        Report(console.Err, error.what());
        return false;
    }
}

void ReportUsageError(const TConsole& console, const std::string& error) {
    Report(console.Err, error);
    console.Err << "Try '" << ProgramName << " --help'." << std::endl;
}

// "5", "5 or 6", "5, 6 or 7": the positions after the first.
std::string OtherPositions(const std::vector<std::int32_t>& positions) {
    std::string text;
    for (std::size_t i = 1; i < positions.size(); ++i) {
        if (i > 1)
            text += i + 1 == positions.size() ? " or " : ", ";
        text += std::to_string(positions[i]);
    }
    return text;
}

// The criteria to search with. A nation given by name is the first nation of that name, with a
// note when others have it too; when none has it, that is reported and there are none.
std::optional<TSearchCriteria> CriteriaFor(const TSearchOptions& options, const TConsole& console,
                                           const TcmNations& nations) {
    TSearchCriteria criteria = options.Criteria;
    if (!options.NationName)
        return criteria;
    const std::string& name = *options.NationName;
    const std::vector<std::int32_t> named = NationsNamed(nations, name);
    if (named.empty()) {
        ReportUsageError(console,
                         "no nation named '" + name + "' in the savegame; --nations lists them");
        return std::nullopt;
    }
    if (named.size() > 1)
        Report(console.Err, "several nations are named '" + name + "'; --nation takes " +
                                std::to_string(named.front()) + ", not " + OtherPositions(named));
    criteria.SelectedNation = named.front();
    return criteria;
}

bool IsYes(std::string answer) {
    const auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    answer.erase(answer.begin(), std::find_if_not(answer.begin(), answer.end(), isBlank));
    answer.erase(std::find_if_not(answer.rbegin(), answer.rend(), isBlank).base(), answer.end());
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return answer == "y" || answer == "yes" || answer == "ok";
}

bool AskOnTerminal(const TConsole& console, const std::string& question) {
    // A question that did not reach the user gets no answer.
    if (!(console.Err << ShownText(question) << " (y/N) " << std::flush))
        return false;
    std::string answer;
    if (!std::getline(console.In, answer)) {
        console.Err << "\n";
        return false;
    }
    return IsYes(answer);
}

TRunOutcome ListMatches(const TConsole& console, const TFoundStaff& found,
                        const TcmNations& nations, const TcmStaffs& staffs) {
    for (const std::int32_t position : found)
        console.Out << MatchLine(position, nations, staffs) << "\n";
    console.Out << std::flush;
    return TRunOutcome::Listed;
}

TRunOutcome SaveMatches(const TSearchOptions& options, const TConsole& console,
                        const TFoundStaff& found, const TcmStaffs& staffs) {
    bool refusedWithoutTerminal = false;
    TSearchFilePrompts prompts;
    prompts.Confirm = [&](const std::string& question) {
        if (options.Force)
            return true;
        if (console.HasTerminal)
            return AskOnTerminal(console, question);
        refusedWithoutTerminal = true;
        return false;
    };
    prompts.Inform = [&](const std::string& message) {
        console.Out << ShownText(message) << std::endl;
    };

    try {
        if (WriteSearchFile(options.Kind, options.Name, found, staffs, prompts))
            return TRunOutcome::Written;
    } catch (const std::exception& error) {
        Report(console.Err, error.what());
        return TRunOutcome::WriteFailed;
    }
    if (refusedWithoutTerminal)
        Report(console.Err, files::PathText(SearchFilePath(options.Name)) +
                                " exists; there is no terminal to ask, so it is kept. Use "
                                "--force to overwrite it.");
    else
        Report(console.Err, "Overwrite declined; nothing written.");
    return TRunOutcome::OverwriteDeclined;
}

int ExitCodeFor(TRunOutcome outcome) {
    switch (outcome) {
    case TRunOutcome::Written:
    case TRunOutcome::Listed:
        return ecSuccess;
    case TRunOutcome::NoneFound:
        return ecNoneFound;
    case TRunOutcome::UnknownNation:
        return ecUsage;
    case TRunOutcome::LoadFailed:
        return ecLoadFailed;
    case TRunOutcome::WriteFailed:
    case TRunOutcome::OverwriteDeclined:
        return ecWriteFailed;
    }
    return ecWriteFailed;
}

} // namespace

std::string MatchLine(std::int32_t staffPosition, const TcmNations& nations,
                      const TcmStaffs& staffs) {
    const TStaffRecord& staff = staffs.StaffItems.at(static_cast<std::size_t>(staffPosition));
    std::vector<std::string> fields = {std::to_string(staffPosition), std::to_string(staff.Age()),
                                       NationName(nations, staff.Nation()),
                                       NationName(nations, staff.SecondNation())};
    if (const TPlayerRecord* player = staffs.PlayerAt(staff.PlayerIndex())) {
        fields.push_back(std::to_string(player->Ability()));
        fields.push_back(std::to_string(player->Potential()));
        fields.push_back(FittedRoles(*player));
    } else {
        fields.insert(fields.end(), 3, Unknown);
    }
    std::string line = fields.front();
    for (std::size_t i = 1; i < fields.size(); ++i)
        line += "\t" + fields[i];
    return line;
}

std::vector<std::int32_t> NationsNamed(const TcmNations& nations, const std::string& typed) {
    std::vector<std::int32_t> positions;
    for (std::size_t i = 0; i < nations.Items.size(); ++i) {
        const std::string name = nations.Items[i].Name();
        if (name == typed || Utf8FromSaveGameText(name) == typed)
            positions.push_back(static_cast<std::int32_t>(i));
    }
    return positions;
}

std::string NationLine(std::int32_t position, const TNationRecord& nation) {
    return std::to_string(position) + "\t" + ListField(nation.Name()) + "\t" +
           (nation.IsEU() ? "EU" : "non-EU");
}

TRunOutcome ListNations(const TSearchOptions& options, const TConsole& console) {
    TcmNations nations;
    TcmStaffs staffs;
    if (!LoadTables(options, console, nations, staffs))
        return TRunOutcome::LoadFailed;
    for (std::size_t i = 0; i < nations.Items.size(); ++i)
        console.Out << NationLine(static_cast<std::int32_t>(i), nations.Items[i]) << "\n";
    console.Out << std::flush;
    return TRunOutcome::Listed;
}

TRunOutcome RunSearch(const TSearchOptions& options, const TConsole& console) {
    TcmNations nations;
    TcmStaffs staffs;
    if (!LoadTables(options, console, nations, staffs))
        return TRunOutcome::LoadFailed;

    const std::optional<TSearchCriteria> criteria = CriteriaFor(options, console, nations);
    if (!criteria)
        return TRunOutcome::UnknownNation;
    TFoundStaff found;
    if (!CollectMatches(*criteria, nations, staffs, found)) {
        Report(console.Err, NoneFoundText);
        return TRunOutcome::NoneFound;
    }
    if (options.List)
        return ListMatches(console, found, nations, staffs);
    return SaveMatches(options, console, found, staffs);
}

int RunTool(const std::vector<std::string>& arguments, const TConsole& console) {
    const TParsedArguments parsed = ParseArguments(arguments);
    switch (parsed.Request) {
    case TRequest::Help:
        console.Out << HelpText() << std::flush;
        return ecSuccess;
    case TRequest::Version:
        console.Out << ProgramName << " " << ProgramFileVersion() << std::endl;
        return ecSuccess;
    case TRequest::UsageError:
        ReportUsageError(console, parsed.Error);
        return ecUsage;
    case TRequest::NationTable:
        return ExitCodeFor(ListNations(parsed.Options, console));
    case TRequest::Search:
        break;
    }
    return ExitCodeFor(RunSearch(parsed.Options, console));
}

int RunProgram(const std::vector<std::string>& arguments, std::istream& in, bool hasTerminal) {
    files::TCheckedOutput out(files::StandardOutput);
    files::TCheckedOutput err(files::StandardError);
    std::ostream outStream(&out);
    std::ostream errStream(&err);
    const int exitCode = RunTool(arguments, {outStream, errStream, in, hasTerminal});

    const std::error_code outError = out.Close();
    if (outError)
        Report(errStream, "write error: " + ErrorText(outError));
    const std::error_code errError = err.Close();
    return outError || errError ? ecWriteFailed : exitCode;
}

} // namespace bkw::cli
