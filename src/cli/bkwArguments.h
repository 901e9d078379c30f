// Command-line arguments of bkw-search: what to search for and where the result goes. Every
// option is described once, in OptionTable(): the parser and the help both read it.
#pragma once

#include "matching/bkwSearch.h"
#include "savegame/bkwStaff.h"
#include "searchfile/bkwSearchFile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bkw::cli {

inline constexpr std::string_view ProgramName = "bkw-search";
inline constexpr std::string_view DefaultSearchName = "bkw-search";

// The option name of a role: its caption in lower case, a hyphen for each space.
const std::string& RoleName(TRole role);

// Paths are made from the argument text by files::PathFromUtf8.
struct TSearchOptions {
    std::filesystem::path SaveGame;
    bool SaveGameGiven = false; // --show takes no SAVEGAME or one
    TSearchCriteria Criteria;
    // --nation given as a name: Criteria.SelectedNation is the first nation of that name, found
    // once the savegame is loaded.
    std::optional<std::string> NationName;
    TSearchFileKind Kind = TSearchFileKind::skPlayerSearch;
    std::filesystem::path Name{DefaultSearchName};
    bool Force = false;             // overwrite an existing search file without asking
    bool List = false;              // print the matches instead of writing a file
    bool Append = false;            // add the matches to the existing file instead of replacing it
    std::filesystem::path ShowFile; // --show: the search file to print
};

// What the arguments ask for: a search, the savegame's nation table, a search file's entries,
// the help or the version.
enum class TRequest { Search, NationTable, ShowFile, Help, Version, UsageError };

struct TParsedArguments {
    TRequest Request = TRequest::Search;
    TSearchOptions Options;
    std::string Error; // what is wrong, for UsageError
};

// An option's effect on what the parsing gives; returns what is wrong with the value, if anything.
using TApplyOption = std::optional<std::string> (*)(TParsedArguments& parsed,
                                                    const std::string& value);

// The parts of the help the options are listed under, in this order.
enum class TOptionGroup { Criteria, Output, InsteadOfASearch };

struct TOption {
    std::string_view Name;  // "--nation"
    std::string_view Value; // the value's name in the help; empty for an option without a value
    TOptionGroup Group;
    std::string Help; // one paragraph, wrapped where the help prints it
    TApplyOption Apply;
};

// Every option of bkw-search, in the order of the help.
const std::vector<TOption>& OptionTable();

// Parses the arguments that follow the program name. "--help" and "--version" end the parsing
// where they stand; the first malformed argument gives UsageError.
TParsedArguments ParseArguments(const std::vector<std::string>& arguments);

// The help: usage, then the options of OptionTable() under their groups, each paragraph wrapped
// to 80 columns, then how values, repeated options, overwriting and the exit status work.
std::string HelpText();

} // namespace bkw::cli
