#include "cli/bkwArguments.h"

#include "files/bkwFileCalls.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>

namespace bkw::cli {
namespace {

// An option's effect on the options; returns what is wrong with the value, if anything.
using TApplyOption = std::optional<std::string> (*)(TSearchOptions&, const std::string& value);

struct TOptionSpec {
    std::string_view Name;
    bool TakesValue;
    TApplyOption Apply;
};

std::optional<std::int32_t> ParseNationPosition(const std::string& text) {
    std::int32_t value = 0;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (text.empty() || error != std::errc{} || end != last)
        return std::nullopt;
    return value;
}

std::optional<TRole> FindRole(const std::string& name) {
    for (const TRole role : AllRoles)
        if (RoleName(role) == name)
            return role;
    return std::nullopt;
}

std::optional<std::string> ApplyNation(TSearchOptions& options, const std::string& value) {
    const std::optional<std::int32_t> position = ParseNationPosition(value);
    if (!position)
        return "invalid nation position '" + value + "': expected a whole number";
    options.Criteria.CheckNation = true;
    options.Criteria.SelectedNation = *position;
    return std::nullopt;
}

std::optional<std::string> ApplyRole(TSearchOptions& options, const std::string& value) {
    const std::optional<TRole> role = FindRole(value);
    if (!role)
        return "unknown role '" + value + "'";
    options.Criteria.Positions[*role] = true;
    return std::nullopt;
}

// Switches a limit on with the value as the limit field's raw text.
template <bool TSearchCriteria::*Use, std::string TSearchCriteria::*Text>
std::optional<std::string> ApplyLimit(TSearchOptions& options, const std::string& value) {
    options.Criteria.*Use = true;
    options.Criteria.*Text = value;
    return std::nullopt;
}

template <bool TSearchCriteria::*Flag>
std::optional<std::string> ApplyCriterionFlag(TSearchOptions& options, const std::string&) {
    options.Criteria.*Flag = true;
    return std::nullopt;
}

constexpr std::array<TOptionSpec, 13> OptionSpecs = {{
    {"--nation", true, &ApplyNation},
    {"--second-nation", false, &ApplyCriterionFlag<&TSearchCriteria::AllowSecondNation>},
    {"--eu", false, &ApplyCriterionFlag<&TSearchCriteria::EUNation>},
    {"--free-transfer", false, &ApplyCriterionFlag<&TSearchCriteria::FreeTransfer>},
    {"--age-above", true,
     &ApplyLimit<&TSearchCriteria::UseAgeAbove, &TSearchCriteria::AgeAboveText>},
    {"--age-below", true,
     &ApplyLimit<&TSearchCriteria::UseAgeBelow, &TSearchCriteria::AgeBelowText>},
    {"--ability", true, &ApplyLimit<&TSearchCriteria::UseAbility, &TSearchCriteria::AbilityText>},
    {"--potential", true,
     &ApplyLimit<&TSearchCriteria::UsePotential, &TSearchCriteria::PotentialText>},
    {"--role", true, &ApplyRole},
    {"--shortlist", false,
     [](TSearchOptions& options, const std::string&) -> std::optional<std::string> {
         options.Kind = TSearchFileKind::skShortList;
         return std::nullopt;
     }},
    {"--name", true,
     [](TSearchOptions& options, const std::string& value) -> std::optional<std::string> {
         options.Name = files::PathFromUtf8(value);
         return std::nullopt;
     }},
    {"--force", false,
     [](TSearchOptions& options, const std::string&) -> std::optional<std::string> {
         options.Force = true;
         return std::nullopt;
     }},
    {"--list", false,
     [](TSearchOptions& options, const std::string&) -> std::optional<std::string> {
         options.List = true;
         return std::nullopt;
     }},
}};

const TOptionSpec* FindOption(std::string_view name) {
    for (const TOptionSpec& spec : OptionSpecs)
        if (spec.Name == name)
            return &spec;
    return nullptr;
}

bool IsOption(const std::string& argument) {
    return argument.size() > 1 && argument.front() == '-';
}

// One of this program's own options, with or without "=VALUE", or the "--" that ends them.
bool IsOwnOption(const std::string& argument) {
    const std::string name = argument.substr(0, argument.find('='));
    return argument == "--" || name == "--help" || name == "--version" ||
           FindOption(name) != nullptr;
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
        if (!haveSaveGame)
            return UsageError("missing SAVEGAME");
        return FParsed;
    }

private:
    // Applies one option; returns a result when parsing stops here.
    std::optional<TParsedArguments> ParseOption(const std::string& argument) {
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const bool hasInlineValue = equals != std::string::npos;

        if (name == "--help" || name == "--version") {
            if (hasInlineValue)
                return UsageError("option '" + name + "' does not take a value");
            TParsedArguments request;
            request.Request = name == "--help" ? TRequest::Help : TRequest::Version;
            return request;
        }
        const TOptionSpec* spec = FindOption(name);
        if (spec == nullptr)
            return UsageError("unknown option '" + name + "'");
        if (!spec->TakesValue && hasInlineValue)
            return UsageError("option '" + name + "' does not take a value");

        std::string value;
        if (hasInlineValue) {
            value = argument.substr(equals + 1);
        } else if (spec->TakesValue) {
            if (FNext == FArguments.size())
                return UsageError("option '" + name + "' requires a value");
            if (IsOwnOption(FArguments[FNext]))
                return UsageError("option '" + name + "' requires a value; '" + FArguments[FNext] +
                                  "' is an option");
            value = FArguments[FNext++];
        }
        if (std::optional<std::string> error = spec->Apply(FParsed.Options, value))
            return UsageError(*error);
        return std::nullopt;
    }

    const std::vector<std::string>& FArguments;
    std::size_t FNext = 0;
    TParsedArguments FParsed;
};

std::string WrappedRoleNames(std::string_view indent, std::size_t width) {
    std::string text;
    std::string line(indent);
    for (const TRole role : AllRoles) {
        const std::string item = RoleName(role) + (role != AllRoles.back() ? "," : "");
        if (line.size() > indent.size() && line.size() + 1 + item.size() > width) {
            text += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + item;
    }
    return text + line + "\n";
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

std::string HelpText() {
    return "Usage: bkw-search SAVEGAME [OPTION]...\n"
           "Finds the players in an uncompressed Championship Manager 00/01 savegame that meet\n"
           "every criterion given, and writes them as a player search (or a shortlist) into\n"
           "search/NAME.pls below the current directory, in the game's own format.\n"
           "\n"
           "Criteria (each one is used only when given):\n"
           "  --nation N          nation N: a position in the savegame's nation table, from 0;\n"
           "                      -1 finds players without a nation\n"
           "  --second-nation     with --nation: the second nation may match instead\n"
           "  --eu                the nation or the second nation is in the EU\n"
           "  --free-transfer     available on a free transfer\n"
           "  --age-above TEXT    age TEXT or more (10 when TEXT is not a number)\n"
           "  --age-below TEXT    age TEXT or less (90 when TEXT is not a number)\n"
           "  --ability TEXT      ability TEXT or more (1 when TEXT is not a number)\n"
           "  --potential TEXT    potential TEXT or more (1 when TEXT is not a number)\n"
           "  --role ROLE         fits ROLE; repeat it to require several roles. ROLE is one of\n" +
           WrappedRoleNames("                      ", 80) +
           "\n"
           "Output:\n"
           "  --shortlist         write a shortlist instead of a player search\n"
           "  --name NAME         the file name without .pls (default: bkw-search)\n"
           "  --force             overwrite an existing file without asking\n"
           "  --list              write nothing; print one tab-separated line per match:\n"
           "                      staff position, age, nation, second nation, ability,\n"
           "                      potential, roles (\"none\" when it fits none; \"-\" where\n"
           "                      the savegame has no such nation or player record)\n"
           "  --help              show this help and exit\n"
           "  --version           show the version and exit\n"
           "\n"
           "A value is the next argument or comes after '=' (--nation=-1); a value that is\n"
           "itself one of these options only after '=' (--name=--force).\n"
           "\n"
           "An existing file is replaced only after a yes (y, yes or OK) on the terminal, or\n"
           "with --force.\n"
           "\n"
           "Exit status: 0 file written or matches listed, 1 no player matched, 2 usage error,\n"
           "3 savegame not loaded (missing, compressed, unreadable or damaged), 4 search file\n"
           "not written (or overwrite declined).\n";
}

} // namespace bkw::cli
