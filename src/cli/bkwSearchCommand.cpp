#include "cli/bkwSearchCommand.h"

#include "cli/bkwConsoleCharset.h"
#include "cli/bkwConsoleText.h"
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
#include <cctype>
#include <cstdlib>
#include <exception>
#include <istream>
#include <new>
#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace bkw::cli {
namespace {

const std::string Unknown = "-";

std::string NationName(const TcmNations& nations, std::int32_t position, TCharset charset) {
    const TNationRecord* nation = nations.At(position);
    return nation != nullptr ? NationField(nation->Name(), charset) : Unknown;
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

namespace fs = std::filesystem;

// "Out of memory for "<file>": <doing>.", where `doing` says what ran out of it.
void ReportOutOfMemory(const TConsole& console, const fs::path& file, const std::string& doing) {
    Report(console.Err, MemoryError(file, doing).what());
}

// Runs `step`; when memory runs out in it, that is reported for `file` as `doing`, and the run
// ends with `failed`.
template <typename TStep>
auto WithMemoryFor(const TConsole& console, const fs::path& file, const std::string& doing,
                   TRunOutcome failed, TStep&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(console, file, doing);
        return failed;
    }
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
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(console, options.SaveGame, "loading the savegame");
        return false;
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
        console.Out << MatchLine(position, nations, staffs, console.Charset) << "\n";
    console.Out << std::flush;
    return TRunOutcome::Listed;
}

std::string KindName(TSearchFileKind kind) {
    return kind == TSearchFileKind::skShortList ? "shortlist" : "player-search";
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
                WriteMatches(options, console, found, staffs, prompts))
            return *written;
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(console, SearchFilePath(options.Name), "writing the search file");
        return TRunOutcome::WriteFailed;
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

// An identity as 48 lowercase hex digits.
std::string IdentityHex(const TStaffIdentity& identity) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : identity) {
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0F];
    }
    return hex;
}

const std::string NotFoundField = "not found";

// The search file to show, or nothing when it cannot be read (which is reported).
std::optional<TSearchFileContent> ReadShownFile(const TSearchOptions& options,
                                                const TConsole& console) {
    try {
        return ReadSearchFile(options.ShowFile);
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory(console, options.ShowFile, "reading the search file");
    } catch (const std::exception& error) {
        Report(console.Err, error.what());
    }
    return std::nullopt;
}

void ShowEntries(const TConsole& console, const TSearchFileContent& content) {
    for (std::size_t i = 0; i < content.Entries.size(); ++i)
        console.Out << i << "\t" << IdentityHex(IdentityOf(content.Entries[i])) << "\n";
}

// Each entry as the staff record with its identity shows in --list; true when every one has one.
bool ShowEntriesIn(const TConsole& console, const TSearchFileContent& content,
                   const std::vector<std::int32_t>& positions, const TcmNations& nations,
                   const TcmStaffs& staffs) {
    bool allFound = true;
    for (std::size_t i = 0; i < content.Entries.size(); ++i) {
        if (positions[i] == NotInTheSaveGame) {
            allFound = false;
            console.Out << NotFoundField << "\t" << IdentityHex(IdentityOf(content.Entries[i]))
                        << "\n";
        } else {
            console.Out << MatchLine(positions[i], nations, staffs, console.Charset) << "\n";
        }
    }
    return allFound;
}

int ExitCodeFor(TRunOutcome outcome) {
    switch (outcome) {
    case TRunOutcome::Written:
    case TRunOutcome::Listed:
    case TRunOutcome::Shown:
        return ecSuccess;
    case TRunOutcome::NoneFound:
    case TRunOutcome::NothingAdded:
        return ecNoneFound;
    case TRunOutcome::UnknownNation:
    case TRunOutcome::KindDiffers:
        return ecUsage;
    case TRunOutcome::LoadFailed:
    case TRunOutcome::SearchFailed:
        return ecLoadFailed;
    case TRunOutcome::WriteFailed:
    case TRunOutcome::OverwriteDeclined:
        return ecWriteFailed;
    case TRunOutcome::ReadFailed:
        return ecReadFailed;
    case TRunOutcome::NotAllFound:
        return ecNotAllFound;
    }
    return ecUnexpected;
}

// The sentence for the exception being handled, with ecUnexpected.
int ReportUnexpected(std::ostream& err) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        err << ProgramName << ": Out of memory." << std::endl;
    } catch (const std::exception& error) {
        try {
            Report(err, std::string("unexpected failure: ") + error.what());
        } catch (...) {
            err << ProgramName << ": unexpected failure." << std::endl;
        }
    } catch (...) {
        err << ProgramName << ": unexpected failure." << std::endl;
    }
    return ecUnexpected;
}

// The last resort's sentence, written without taking memory.
[[noreturn]] void EndOnTerminate() {
    std::string_view sentence = "bkw-search: unexpected failure.\n";
    if (const std::exception_ptr active = std::current_exception()) {
        try {
            std::rethrow_exception(active);
        } catch (const std::bad_alloc&) {
            sentence = "bkw-search: Out of memory.\n";
        } catch (...) {
        }
    }
    (void)files::WriteToDescriptor(files::StandardError, sentence.data(), sentence.size());
    std::_Exit(ecUnexpected);
}

} // namespace

std::string MatchLine(std::int32_t staffPosition, const TcmNations& nations,
                      const TcmStaffs& staffs, TCharset charset) {
    const TStaffRecord& staff = staffs.StaffItems.at(static_cast<std::size_t>(staffPosition));
    std::vector<std::string> fields = {std::to_string(staffPosition), std::to_string(staff.Age()),
                                       NationName(nations, staff.Nation(), charset),
                                       NationName(nations, staff.SecondNation(), charset)};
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

std::string NationLine(std::int32_t position, const TNationRecord& nation, TCharset charset) {
    return std::to_string(position) + "\t" + NationField(nation.Name(), charset) + "\t" +
           (nation.IsEU() ? "EU" : "non-EU");
}

TRunOutcome ListNations(const TSearchOptions& options, const TConsole& console) {
    TcmNations nations;
    TcmStaffs staffs;
    if (!LoadTables(options, console, nations, staffs))
        return TRunOutcome::LoadFailed;
    for (std::size_t i = 0; i < nations.Items.size(); ++i)
        console.Out << NationLine(static_cast<std::int32_t>(i), nations.Items[i], console.Charset)
                    << "\n";
    console.Out << std::flush;
    return TRunOutcome::Listed;
}

TRunOutcome RunSearch(const TSearchOptions& options, const TConsole& console) {
    TcmNations nations;
    TcmStaffs staffs;
    if (!LoadTables(options, console, nations, staffs))
        return TRunOutcome::LoadFailed;

    TFoundStaff found;
    const std::optional<TRunOutcome> ended = WithMemoryFor(
        console, options.SaveGame, "searching the savegame", TRunOutcome::SearchFailed,
        [&] { return Search(options, console, nations, staffs, found); });
    if (ended)
        return *ended;
    if (options.List)
        return WithMemoryFor(console, options.SaveGame, "listing the matches",
                             TRunOutcome::SearchFailed,
                             [&] { return ListMatches(console, found, nations, staffs); });
    return SaveMatches(options, console, found, staffs);
}

TRunOutcome ShowSearchFile(const TSearchOptions& options, const TConsole& console) {
    const std::optional<TSearchFileContent> content = ReadShownFile(options, console);
    if (!content)
        return TRunOutcome::ReadFailed;
    const std::string kindLine =
        KindName(content->Kind()) + "\t" + std::to_string(content->Entries.size()) + "\n";
    if (!options.SaveGameGiven) {
        console.Out << kindLine;
        ShowEntries(console, *content);
        console.Out << std::flush;
        return TRunOutcome::Shown;
    }

    TcmNations nations;
    TcmStaffs staffs;
    if (!LoadTables(options, console, nations, staffs))
        return TRunOutcome::LoadFailed;
    return WithMemoryFor(console, options.SaveGame, "finding the search file's entries",
                         TRunOutcome::SearchFailed, [&] {
                             const std::vector<std::int32_t> positions =
                                 StaffPositionsOf(*content, staffs);
                             console.Out << kindLine;
                             const bool allFound =
                                 ShowEntriesIn(console, *content, positions, nations, staffs);
                             console.Out << std::flush;
                             return allFound ? TRunOutcome::Shown : TRunOutcome::NotAllFound;
                         });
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
    case TRequest::ShowFile:
        return ExitCodeFor(ShowSearchFile(parsed.Options, console));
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

void InstallLastResort() {
    std::set_terminate(&EndOnTerminate);
}

} // namespace bkw::cli
