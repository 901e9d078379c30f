// Command-line arguments of bkw-search: what to search for and where the result goes.
#pragma once

#include "matching/bkwSearch.h"
#include "savegame/bkwStaff.h"
#include "searchfile/bkwSearchFile.h"

#include <filesystem>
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
    TSearchCriteria Criteria;
    TSearchFileKind Kind = TSearchFileKind::skPlayerSearch;
    std::filesystem::path Name{DefaultSearchName};
    bool Force = false; // overwrite an existing search file without asking
    bool List = false;  // print the matches instead of writing a file
};

enum class TRequest { Search, Help, Version, UsageError };

struct TParsedArguments {
    TRequest Request = TRequest::Search;
    TSearchOptions Options;
    std::string Error; // what is wrong, for UsageError
};

// Parses the arguments that follow the program name. "--help" and "--version" end the parsing
// where they stand; the first malformed argument gives UsageError.
TParsedArguments ParseArguments(const std::vector<std::string>& arguments);

std::string HelpText();

} // namespace bkw::cli
