#include "cli/bkwSearchCommand.h"

#include "cli/bkwConsoleCharset.h"
#include "cli/bkwListing.h"
#include "cli/bkwNationNames.h"
#include "files/bkwFileCalls.h"
#include "files/bkwFileError.h"
#include "files/bkwProcess.h"
#include "savegame/bkwLoad.h"
#include "savegame/bkwSaveGameText.h"
#include "searchfile/bkwSearchFile.h"
#include "searchfile/bkwSearchFileAppend.h"
#include "searchfile/bkwSearchFileReader.h"
#include "version/bkwVersion.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace bkw::cli {
namespace {

// Loads the savegame and runs `use` on its tables; when it cannot be loaded, that is reported and
// the run ends with LoadFailed.
template <typename TUse>
TRunOutcome WithSaveGame(const TSearchOptions& options, const TConsole& console, TUse&& use) {
    TcmNations nations;
    TcmStaffs staffs;
    try {
        const auto load = [&] {
            const TLoadOutcome outcome =
                LoadSaveGame(options.SaveGame, nullptr, nations, staffs).Outcome;
            if (outcome != TLoadOutcome::loLoaded)
                Report(console.Err,
                       outcome == TLoadOutcome::loCompressed ? CompressedText : NoFileText);
            return outcome == TLoadOutcome::loLoaded;
        };
        if (!WithMemoryFor(console.Err, options.SaveGame, "loading the savegame", false, load))
            return TRunOutcome::LoadFailed;
    } catch (const std::exception& error) {
        Report(console.Err, error.what());
        return TRunOutcome::LoadFailed;
    }
    return use(std::as_const(nations), std::as_const(staffs));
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

// "'Congo' (3, 5, 6), 'Côte d'Ivoire' (2)": each name of the positions once, as --nations shows
// it, with its positions.
std::string NamesWithPositions(const TcmNations& nations,
                               const std::vector<std::int32_t>& positions, TCharset charset) {
    std::vector<std::pair<std::u32string, std::string>> names; // folded name, its text
    for (const std::int32_t position : positions) {
        const std::string stored = nations.Items[static_cast<std::size_t>(position)].Name();
        const std::u32string folded = FoldedCase(Utf8FromSaveGameText(stored));
        auto same = std::find_if(names.begin(), names.end(),
                                 [&folded](const auto& name) { return name.first == folded; });
        if (same == names.end())
            same = names.insert(names.end(), {folded, "'" + NationField(stored, charset) + "' ("});
        else
            same->second += ", ";
        same->second += std::to_string(position);
    }
    std::string text;
    for (const auto& [folded, name] : names)
        text += (text.empty() ? "" : ", ") + name + ")";
    return text;
}

// Why --nation NAME takes no nation: the names it begins, or the nearest ones.
std::string NoNationText(const std::string& typed, const TNationLookup& lookup,
                         const TcmNations& nations, TCharset charset) {
    if (lookup.Match == TNationMatch::Ambiguous)
        return "several nations begin with '" + typed +
               "': " + NamesWithPositions(nations, lookup.Positions, charset) +
               "; give more of the name, or the position";
    std::string text = "no nation named '" + typed + "' in the savegame";
    if (!lookup.Positions.empty())
        text +=
            std::string(lookup.Positions.size() == 1 ? "; the nearest is " : "; the nearest are ") +
            NamesWithPositions(nations, lookup.Positions, charset);
    return text + "; --nations lists them";
}

// The criteria to search with. A nation given by name is the first nation of that name (whole, in
// any case) or, when no name is that, of the one name that begins so, with a note when other
// nations have that name too. When the name begins several names or none, that is reported and
// there are no criteria.
std::optional<TSearchCriteria> CriteriaFor(const TSearchOptions& options, const TConsole& console,
                                           const TcmNations& nations) {
    TSearchCriteria criteria = options.Criteria;
    if (!options.NationName)
        return criteria;
    const std::string& typed = *options.NationName;
    const TNationLookup lookup = FindNation(nations, typed, console.Charset);
    if (lookup.Match == TNationMatch::Ambiguous || lookup.Match == TNationMatch::None) {
        ReportUsageError(console, NoNationText(typed, lookup, nations, console.Charset));
        return std::nullopt;
    }
    const std::vector<std::int32_t>& named = lookup.Positions;
    if (named.size() > 1) {
        const std::string name =
            lookup.Match == TNationMatch::Named
                ? typed
                : NationField(nations.Items[static_cast<std::size_t>(named.front())].Name(),
                              console.Charset);
        Report(console.Err, "several nations are named '" + name + "'; --nation takes " +
                                std::to_string(named.front()) + ", not " + OtherPositions(named));
    }
    criteria.SelectedNation = named.front();
    return criteria;
}

std::string KindDiffersText(const TSearchOptions& options, TSearchFileKind fileKind) {
    const std::string file = files::PathText(SearchFilePath(options.Name));
    if (fileKind == TSearchFileKind::skShortList)
        return file + " is a shortlist; give --shortlist to add to it";
    return file + " is a player search; leave out --shortlist to add to it";
}

// The write of the file or the addition to it; nothing when the user did not agree to it.
std::optional<TRunOutcome> WriteMatches(const TSearchOptions& options, const TConsole& console,
                                        const TFoundStaff& found, const TcmStaffs& staffs,
                                        const TSearchFilePrompts& prompts) {
    if (!options.Append) {
        if (WriteSearchFile(options.Kind, options.Name, found, staffs, prompts))
            return TRunOutcome::Written;
        return std::nullopt;
    }
    const TAppendResult result =
        AppendToSearchFile(options.Kind, options.Name, found, staffs, prompts);
    switch (result.Outcome) {
    case TAppendOutcome::Written:
        return TRunOutcome::Written;
    case TAppendOutcome::NothingToAdd:
        return TRunOutcome::NothingAdded;
    case TAppendOutcome::KindDiffers:
        ReportUsageError(console, KindDiffersText(options, result.FileKind));
        return TRunOutcome::KindDiffers;
    case TAppendOutcome::Declined:
        break;
    }
    return std::nullopt;
}

// Why the existing file was kept: no terminal to ask, or an answer that was not a yes.
void ReportDeclined(const TSearchOptions& options, const TConsole& console,
                    bool refusedWithoutTerminal) {
    const std::string change = options.Append ? "add to" : "overwrite";
    if (refusedWithoutTerminal)
        Report(console.Err, files::PathText(SearchFilePath(options.Name)) +
                                " exists; there is no terminal to ask, so it is kept. Use "
                                "--force to " +
                                change + " it.");
    else
        Report(console.Err, options.Append ? "Append declined; nothing written."
                                           : "Overwrite declined; nothing written.");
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
        if (const std::optional<TRunOutcome> written =
                WithMemoryFor(console.Err, SearchFilePath(options.Name), "writing the search file",
                              TRunOutcome::WriteFailed, [&] {
                                  return WriteMatches(options, console, found, staffs, prompts);
                              }))
            return *written;
    } catch (const TWriteError& error) {
        Report(console.Err, error.what());
        return TRunOutcome::WriteFailed;
    } catch (const TFileError& error) {
        // Only the file that --append adds to is read.
        Report(console.Err, error.what());
        return TRunOutcome::ReadFailed;
    } catch (const std::exception& error) {
        Report(console.Err, error.what());
        return TRunOutcome::WriteFailed;
    }
    ReportDeclined(options, console, refusedWithoutTerminal);
    return TRunOutcome::OverwriteDeclined;
}

// The matches of the criteria, or the outcome that ends the run before any is used.
std::optional<TRunOutcome> Search(const TSearchOptions& options, const TConsole& console,
                                  const TcmNations& nations, const TcmStaffs& staffs,
                                  TFoundStaff& found) {
    const std::optional<TSearchCriteria> criteria = CriteriaFor(options, console, nations);
    if (!criteria)
        return TRunOutcome::UnknownNation;
    if (!CollectMatches(*criteria, nations, staffs, found)) {
        Report(console.Err, NoneFoundText);
        return TRunOutcome::NoneFound;
    }
    return std::nullopt;
}

// The search file to show, or nothing when it cannot be read (which is reported).
std::optional<TSearchFileContent> ReadShownFile(const TSearchOptions& options,
                                                const TConsole& console) {
    try {
        return WithMemoryFor(console.Err, options.ShowFile, "reading the search file", std::nullopt,
                             [&] { return std::optional(ReadSearchFile(options.ShowFile)); });
    } catch (const std::exception& error) {
        Report(console.Err, error.what());
    }
    return std::nullopt;
}

TRunOutcome RunSearch(const TSearchOptions& options, const TConsole& console,
                      const TcmNations& nations, const TcmStaffs& staffs) {
    TFoundStaff found;
    const std::optional<TRunOutcome> ended = WithMemoryFor(
        console.Err, options.SaveGame, "searching the savegame", TRunOutcome::SearchFailed,
        [&] { return Search(options, console, nations, staffs, found); });
    if (ended)
        return *ended;
    if (options.List)
        return WithMemoryFor(console.Err, options.SaveGame, "listing the matches",
                             TRunOutcome::SearchFailed, [&] {
                                 ListMatches(console, found, nations, staffs);
                                 return TRunOutcome::Listed;
                             });
    return SaveMatches(options, console, found, staffs);
}

TRunOutcome ShowSearchFile(const TSearchOptions& options, const TConsole& console) {
    const std::optional<TSearchFileContent> content = ReadShownFile(options, console);
    if (!content)
        return TRunOutcome::ReadFailed;
    if (!options.SaveGameGiven) {
        ShowEntries(console, *content, nullptr);
        return TRunOutcome::Shown;
    }
    return WithSaveGame(options, console, [&](const TcmNations& nations, const TcmStaffs& staffs) {
        return WithMemoryFor(
            console.Err, options.SaveGame, "finding the search file's entries",
            TRunOutcome::SearchFailed, [&] {
                const TEntriesFound found{StaffPositionsOf(*content, staffs), nations, staffs};
                return ShowEntries(console, *content, &found) ? TRunOutcome::Shown
                                                              : TRunOutcome::NotAllFound;
            });
    });
}

} // namespace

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
        return ExitCodeFor(
            WithSaveGame(parsed.Options, console, [&](const TcmNations& nations, const TcmStaffs&) {
                ListNationTable(console, nations);
                return TRunOutcome::Listed;
            }));
    case TRequest::ShowFile:
        return ExitCodeFor(ShowSearchFile(parsed.Options, console));
    case TRequest::Search:
        break;
    }
    return ExitCodeFor(WithSaveGame(parsed.Options, console,
                                    [&](const TcmNations& nations, const TcmStaffs& staffs) {
                                        return RunSearch(parsed.Options, console, nations, staffs);
                                    }));
}

int RunProgram(const std::vector<std::string>& arguments, std::istream& in, bool hasTerminal) {
    files::TCheckedOutput out(files::StandardOutput);
    files::TCheckedOutput err(files::StandardError);
    std::ostream outStream(&out);
    std::ostream errStream(&err);
    int exitCode = ecUnexpected;
    try {
        exitCode = RunTool(arguments, {outStream, errStream, in, hasTerminal, ConsoleCharset()});
    } catch (...) {
        exitCode = ReportUnexpected(errStream);
    }

    const std::error_code outError = out.Close();
    if (outError && !files::IsClosedPipe(outError))
        Report(errStream, "write error: " + ErrorText(outError));
    const std::error_code errError = err.Close();
    return outError || errError ? ecWriteFailed : exitCode;
}

} // namespace bkw::cli
