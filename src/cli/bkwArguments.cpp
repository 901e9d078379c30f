#include "cli/bkwArguments.h"

#include "files/bkwFileCalls.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace bkw::cli {
namespace {

constexpr std::size_t HelpWidth = 80;
constexpr std::size_t HelpColumn = 22; // where the help of an option starts

// A whole number in decimal, "-" before it for a negative one: a nation position, not a name.
bool IsWholeNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-')
        text.remove_prefix(1);
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int32_t> ParseNationPosition(const std::string& text) {
    std::int32_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc{} || end != last)
        return std::nullopt;
    return value;
}

std::optional<TRole> FindRole(const std::string& name) {
    for (const TRole role : AllRoles)
        if (RoleName(role) == name)
            return role;
    return std::nullopt;
}

std::string RoleNameList() {
    std::string list;
    for (const TRole role : AllRoles)
        list += (list.empty() ? "" : ", ") + RoleName(role);
    return list;
}

// A whole number is a position, anything else a name.
std::optional<std::string> ApplyNation(TParsedArguments& parsed, const std::string& value) {
    TSearchOptions& options = parsed.Options;
    if (IsWholeNumber(value)) {
        const std::optional<std::int32_t> position = ParseNationPosition(value);
        if (!position)
            return "invalid nation position '" + value + "': expected a whole number";
        options.Criteria.SelectedNation = *position;
        options.NationName.reset();
    } else {
        options.NationName = value;
    }
    options.Criteria.CheckNation = true;
    return std::nullopt;
}

std::optional<std::string> ApplyRole(TParsedArguments& parsed, const std::string& value) {
    const std::optional<TRole> role = FindRole(value);
    if (!role)
        return "unknown role '" + value + "'";
    parsed.Options.Criteria.Positions[*role] = true;
    return std::nullopt;
}

// Switches a limit on with the value as the limit field's raw text.
template <bool TSearchCriteria::*Use, std::string TSearchCriteria::*Text>
std::optional<std::string> ApplyLimit(TParsedArguments& parsed, const std::string& value) {
    parsed.Options.Criteria.*Use = true;
    parsed.Options.Criteria.*Text = value;
    return std::nullopt;
}

template <bool TSearchCriteria::*Flag>
std::optional<std::string> ApplyCriterionFlag(TParsedArguments& parsed, const std::string&) {
    parsed.Options.Criteria.*Flag = true;
    return std::nullopt;
}

template <bool TSearchOptions::*Flag>
std::optional<std::string> ApplyOutputFlag(TParsedArguments& parsed, const std::string&) {
    parsed.Options.*Flag = true;
    return std::nullopt;
}

template <TRequest Request>
std::optional<std::string> ApplyRequest(TParsedArguments& parsed, const std::string&) {
    parsed.Request = Request;
    return std::nullopt;
}

std::optional<std::string> ApplyShortList(TParsedArguments& parsed, const std::string&) {
    parsed.Options.Kind = TSearchFileKind::skShortList;
    return std::nullopt;
}

std::optional<std::string> ApplyName(TParsedArguments& parsed, const std::string& value) {
    parsed.Options.Name = files::PathFromUtf8(value);
    return std::nullopt;
}

std::optional<std::string> ApplyShow(TParsedArguments& parsed, const std::string& value) {
    parsed.Request = TRequest::ShowFile;
    parsed.Options.ShowFile = files::PathFromUtf8(value);
    return std::nullopt;
}

const char* const RepeatedOptionsRule =
    "An option given more than once counts once, with the value given last; only --role adds "
    "up, requiring every ROLE given. Of --nations and --show, the one given last counts.";

std::string NotANumberHelp(std::int32_t fallback) {
    return "(" + std::to_string(fallback) + " when TEXT is not a number)";
}

std::vector<TOption> MakeOptionTable() {
    using G = TOptionGroup;
    using C = TSearchCriteria;
    return {
        {"--nation", "NATION", G::Criteria,
         "the nation is NATION: its position in the savegame's nation table, from 0 (-1 finds "
         "players without a nation), or its name as --nations shows it: the whole name in any "
         "case, or a beginning that only one name has",
         &ApplyNation},
        {"--second-nation", "", G::Criteria, "with --nation: the second nation may match instead",
         &ApplyCriterionFlag<&C::AllowSecondNation>},
        {"--eu", "", G::Criteria, "the nation or the second nation is in the EU",
         &ApplyCriterionFlag<&C::EUNation>},
        {"--free-transfer", "", G::Criteria, "available on a free transfer",
         &ApplyCriterionFlag<&C::FreeTransfer>},
        {"--age-above", "TEXT", G::Criteria, "age TEXT or more " + NotANumberHelp(DefaultAgeAbove),
         &ApplyLimit<&C::UseAgeAbove, &C::AgeAboveText>},
        {"--age-below", "TEXT", G::Criteria, "age TEXT or less " + NotANumberHelp(DefaultAgeBelow),
         &ApplyLimit<&C::UseAgeBelow, &C::AgeBelowText>},
        {"--ability", "TEXT", G::Criteria, "ability TEXT or more " + NotANumberHelp(DefaultAbility),
         &ApplyLimit<&C::UseAbility, &C::AbilityText>},
        {"--potential", "TEXT", G::Criteria,
         "potential TEXT or more " + NotANumberHelp(DefaultPotential),
         &ApplyLimit<&C::UsePotential, &C::PotentialText>},
        {"--role", "ROLE", G::Criteria,
         "fits ROLE; repeat it to require several roles. ROLE is one of " + RoleNameList(),
         &ApplyRole},
        {"--shortlist", "", G::Output, "write a shortlist instead of a player search",
         &ApplyShortList},
        {"--name", "NAME", G::Output,
         "the file name without .pls (default: " + std::string(DefaultSearchName) + ")",
         &ApplyName},
        {"--force", "", G::Output,
         "replace an existing file (with --append: add to it) without asking",
         &ApplyOutputFlag<&TSearchOptions::Force>},
        {"--append", "", G::Output,
         "add the matches to the file instead of replacing it: its entries stay first, then "
         "each player it lacks, in staff order; a missing file is made. The file's kind stays: "
         "give --shortlist exactly when it is a shortlist",
         &ApplyOutputFlag<&TSearchOptions::Append>},
        {"--list", "", G::Output,
         "write nothing; print one tab-separated line per match: staff position, age, nation, "
         "second nation, ability, potential, roles (\"none\" when it fits none; \"-\" where the "
         "savegame has no such nation or player record)",
         &ApplyOutputFlag<&TSearchOptions::List>},
        {"--nations", "", G::InsteadOfASearch,
         "print the savegame's nation table and exit: one tab-separated line per nation with its "
         "position, its name (escaped as for --list) and EU or non-EU",
         &ApplyRequest<TRequest::NationTable>},
        {"--show", "FILE", G::InsteadOfASearch,
         "print the search file FILE and exit: its kind and number of entries, then a line per "
         "entry, in the --list columns when SAVEGAME is given (\"not found\" and the identity "
         "in hex for an entry no staff record has), else its place in the file and its identity "
         "in hex. SAVEGAME may be left out",
         &ApplyShow},
        {"--help", "", G::InsteadOfASearch, "show this help and exit",
         &ApplyRequest<TRequest::Help>},
        {"--version", "", G::InsteadOfASearch, "show the version and exit",
         &ApplyRequest<TRequest::Version>},
    };
}

const TOption* FindOption(std::string_view name) {
    for (const TOption& option : OptionTable())
        if (option.Name == name)
            return &option;
    return nullptr;
}

bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument.front() == '-';
}

// One of this program's own options, with or without "=VALUE", or the "--" that ends them.
bool IsOwnOption(const std::string& argument) {
    const std::string name = argument.substr(0, argument.find('='));
    return argument == "--" || FindOption(name) != nullptr;
}

TParsedArguments UsageError(std::string error) {
    TParsedArguments parsed;
    parsed.Request = TRequest::UsageError;
    parsed.Error = std::move(error);
    return parsed;
}

// Walks the arguments; an option's value is "--opt=VALUE" or the next argument, so "--nation -1"
// and "--age-above ' 50'" work. A next argument that is one of our own options is not taken as
// the value: "--name --force" is a forgotten name, while "--name=--force" names the file so.
class TArgumentParser {
public:
    explicit TArgumentParser(const std::vector<std::string>& arguments) : FArguments(arguments) {}

    TParsedArguments Parse() {
        bool optionsEnded = false;
        bool haveSaveGame = false;
        for (FNext = 0; FNext < FArguments.size();) {
            const std::string& argument = FArguments[FNext++];
            if (!optionsEnded && argument == "--") {
                optionsEnded = true;
                continue;
            }
            if (optionsEnded || !IsOption(argument)) {
                if (haveSaveGame)
                    return UsageError("unexpected argument '" + argument +
                                      "': only one SAVEGAME is taken");
                FParsed.Options.SaveGame = files::PathFromUtf8(argument);
                haveSaveGame = true;
                continue;
            }
            if (std::optional<TParsedArguments> stop = ParseOption(argument))
                return *stop;
        }
        if (!haveSaveGame && FParsed.Request != TRequest::ShowFile)
            return UsageError("missing SAVEGAME");
        FParsed.Options.SaveGameGiven = haveSaveGame;
        return FParsed;
    }

private:
    // Applies one option; returns a result when parsing stops here.
    std::optional<TParsedArguments> ParseOption(const std::string& argument) {
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const bool hasInlineValue = equals != std::string::npos;

        const TOption* option = FindOption(name);
        if (option == nullptr)
            return UsageError("unknown option '" + name + "'");
        const bool takesValue = !option->Value.empty();
        if (!takesValue && hasInlineValue)
            return UsageError("option '" + name + "' does not take a value");

        std::string value;
        if (hasInlineValue) {
            value = argument.substr(equals + 1);
        } else if (takesValue) {
            if (FNext == FArguments.size())
                return UsageError("option '" + name + "' requires a value");
            if (IsOwnOption(FArguments[FNext]))
                return UsageError("option '" + name + "' requires a value; '" + FArguments[FNext] +
                                  "' is an option");
            value = FArguments[FNext++];
        }
        if (std::optional<std::string> error = option->Apply(FParsed, value))
            return UsageError(*error);
        if (FParsed.Request == TRequest::Help || FParsed.Request == TRequest::Version)
            return FParsed;
        return std::nullopt;
    }

    const std::vector<std::string>& FArguments;
    std::size_t FNext = 0;
    TParsedArguments FParsed;
};

// `words` after `start`, wrapped at HelpWidth; each further line starts with `indent` spaces.
std::string Wrapped(std::string start, std::string_view words, std::size_t indent) {
    std::string text;
    std::string line = std::move(start);
    bool lineHasWords = false;
    for (std::size_t begin = 0; begin < words.size();) {
        const std::size_t end = std::min(words.find(' ', begin), words.size());
        const std::string_view word = words.substr(begin, end - begin);
        if (lineHasWords && line.size() + 1 + word.size() > HelpWidth) {
            text += line + "\n";
            line.assign(indent, ' ');
            lineHasWords = false;
        }
        line += (lineHasWords ? " " : "") + std::string(word);
        lineHasWords = true;
        begin = end + 1;
    }
    return text + line + "\n";
}

std::string Paragraph(std::string_view words) {
    return Wrapped("", words, 0);
}

// An option in the help: "  --name VALUE", then its help wrapped from HelpColumn on.
std::string HelpEntry(const TOption& option) {
    std::string label = "  " + std::string(option.Name);
    if (!option.Value.empty())
        label += " " + std::string(option.Value);
    std::string text;
    if (label.size() >= HelpColumn) {
        text = label + "\n";
        label.clear();
    }
    label.resize(HelpColumn, ' ');
    return text + Wrapped(label, option.Help, HelpColumn);
}

struct TGroupHeading {
    TOptionGroup Group;
    std::string_view Heading;
};

constexpr std::array<TGroupHeading, 3> GroupHeadings = {{
    {TOptionGroup::Criteria, "Criteria (each one is used only when given):"},
    {TOptionGroup::Output, "Output:"},
    {TOptionGroup::InsteadOfASearch, "Instead of a search:"},
}};

// Each group's heading and its options, a blank line after each group.
std::string OptionsHelp() {
    std::string text;
    for (const TGroupHeading& group : GroupHeadings) {
        text += std::string(group.Heading) + "\n";
        for (const TOption& option : OptionTable())
            if (option.Group == group.Group)
                text += HelpEntry(option);
        text += "\n";
    }
    return text;
}

} // namespace

const std::string& RoleName(TRole role) {
    static const std::array<std::string, RoleCount> names = [] {
        std::array<std::string, RoleCount> made;
        for (std::size_t i = 0; i < made.size(); ++i) {
            made[i] = RoleCaptions[i];
            for (char& c : made[i])
                c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return made;
    }();
    return names.at(role);
}

TParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    return TArgumentParser(arguments).Parse();
}

const std::vector<TOption>& OptionTable() {
    static const std::vector<TOption> table = MakeOptionTable();
    return table;
}

std::string HelpText() {
    return std::string("Usage: bkw-search SAVEGAME [OPTION]...\n"
                       "  or:  bkw-search --show FILE [SAVEGAME]\n") +
           Paragraph("Finds the players in an uncompressed Championship Manager 00/01 savegame "
                     "that meet every criterion given, and writes them as a player search (or a "
                     "shortlist) into search/NAME.pls below the current directory, in the game's "
                     "own format.") +
           "\n" + OptionsHelp() +
           Paragraph("A value is the next argument or comes after '=' (--nation=-1); a value that "
                     "is itself one of these options only after '=' (--name=--force).") +
           "\n" + Paragraph(RepeatedOptionsRule) + "\n" +
           Paragraph("An existing file is replaced, or with --append added to, only after a yes "
                     "(y, yes or OK) on the terminal, or with --force.") +
           "\n" +
           Paragraph("Exit status: 0 file written, matches listed or file shown, 1 no player "
                     "matched (with --append: none that the file lacks), 2 usage error, 3 savegame "
                     "not loaded (missing, compressed, unreadable or damaged) or not searched (out "
                     "of memory), 4 search file not written (or overwrite declined), 5 search file "
                     "not read (--show, --append), 6 --show: an entry is in no staff record of "
                     "SAVEGAME, 7 an unexpected failure.");
}

} // namespace bkw::cli
