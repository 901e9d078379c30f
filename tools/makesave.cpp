// bkw-makesave: writes a synthetic, uncompressed savegame, the same bytes for the same seed.
// Breaking options put another format word, a truncation or wrong directory values in it.

#include "makesaveWriter.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using bkw::makesave::TDirectoryOverride;
using bkw::makesave::TSaveSpec;

// Returned when writing the savegame fails after the command line was accepted; a script can tell
// this from ExitUsage.
constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

// ParseCommandLine puts these defaults in the spec before it reads the options. The help text
// repeats the numbers by hand, so change both together.
constexpr std::int32_t DefaultNations = 250;
constexpr std::int32_t DefaultStaff = 20000;
// The 64-bit type widens the product in ParseCommandLine; in 32 bits, a staff count above about 30
// million times 70 would overflow.
constexpr std::int64_t DefaultPlayersPercent = 70; // of the staff

constexpr char Synopsis[] =
    "usage: bkw-makesave --output FILE [--seed N] [--nations N] [--staff N] [--players N]\n"
    "                    [--format-word N] [--truncate BYTES]\n"
    "                    [--nation-offset N] [--nation-size N] [--staff-offset N]\n"
    "                    [--staff-size N] [--player-offset N] [--player-size N] [--help]\n";
constexpr char Details[] =
    "Writes a synthetic uncompressed savegame, byte for byte the same for the same options.\n"
    "  --output FILE     the file to write\n"
    "  --seed N          seed of the generator (default 1)\n"
    "  --nations N       nation records (default 250)\n"
    "  --staff N         staff records (default 20000)\n"
    "  --players N       player records (default 70% of the staff)\n"
    "To break the file on purpose:\n"
    "  --format-word N   the word at offset 0 (3 marks an uncompressed savegame)\n"
    "  --truncate BYTES  end the file after BYTES bytes\n"
    "  --nation-offset N, --nation-size N, --staff-offset N, --staff-size N,\n"
    "  --player-offset N, --player-size N\n"
    "                    write this directory value instead of the true one (may be negative)\n";

// A separate type lets main answer a bad command line with the synopsis and ExitUsage.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Both bounds are inclusive. TNumber also selects the from_chars overload, so an unsigned type
// refuses a minus sign.
template <typename TNumber>
TNumber ParseNumber(std::string_view option, std::string_view text, TNumber low, TNumber high) {
    TNumber value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars stops at the first character it can't use, so "12x" parses as 12 and only the
    // comparison of stop with end rejects it. A number too big for TNumber is reported through
    // error.
    if (text.empty() || error != std::errc() || stop != end || value < low || value > high)
        throw TUsageError(std::string(option) + " takes a whole number from " +
                          std::to_string(low) + " to " + std::to_string(high) + ", not \"" +
                          std::string(text) + "\"");
    return value;
}

std::int32_t ParseCount(std::string_view option, std::string_view text) {
    return ParseNumber<std::int32_t>(option, text, 0, std::numeric_limits<std::int32_t>::max());
}

std::int32_t ParseInt32(std::string_view option, std::string_view text) {
    return ParseNumber<std::int32_t>(option, text, std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max());
}

// PlayersGiven records that --players was seen, because its default depends on the final staff
// count and an explicit 0 must not be replaced.
struct TCommandLine {
    TSaveSpec Spec;
    bool PlayersGiven = false;
    bool Help = false;
};

using TSetter = std::function<void(TCommandLine&, std::string_view option, std::string_view value)>;

struct TOption {
    std::string_view Name;
    TSetter Set;
};

// The returned setter holds the member pointer by value, so it stays usable after this function
// returns.
TSetter CountOf(std::int32_t TSaveSpec::*field) {
    return [field](TCommandLine& line, std::string_view option, std::string_view value) {
        line.Spec.*field = ParseCount(option, value);
    };
}

// Two member pointers lead to the target: entry selects the table's override inside the spec,
// value selects the field inside that override. Assigning fills the optional, so a given 0 stays
// distinct from no override.
TSetter DirectoryValue(TDirectoryOverride TSaveSpec::*entry,
                       std::optional<std::int32_t> TDirectoryOverride::*value) {
    return [entry, value](TCommandLine& line, std::string_view option, std::string_view text) {
        line.Spec.*entry.*value = ParseInt32(option, text);
    };
}

const std::array<TOption, 13>& Options() {
    using TDir = TDirectoryOverride;
    // Built once, on the first call, and kept until the program ends, so references into it stay
    // valid. Keep the array size equal to the number of entries: a larger size would add entries
    // with an empty name and no setter.
    static const std::array<TOption, 13> options = {{
        {"--output", [](TCommandLine& line, std::string_view,
                        std::string_view value) { line.Spec.Output = std::string(value); }},
        {"--seed",
         [](TCommandLine& line, std::string_view option, std::string_view value) {
             line.Spec.Seed = ParseNumber<std::uint64_t>(option, value, 0,
                                                         std::numeric_limits<std::uint64_t>::max());
         }},
        {"--nations", CountOf(&TSaveSpec::Nations)},
        {"--staff", CountOf(&TSaveSpec::Staff)},
        {"--players",
         [](TCommandLine& line, std::string_view option, std::string_view value) {
             line.Spec.Players = ParseCount(option, value);
             line.PlayersGiven = true;
         }},
        {"--format-word",
         [](TCommandLine& line, std::string_view option, std::string_view value) {
             line.Spec.FormatWord = ParseInt32(option, value);
         }},
        {"--truncate",
         [](TCommandLine& line, std::string_view option, std::string_view value) {
             line.Spec.TruncateTo = ParseNumber<std::int64_t>(
                 option, value, 0, std::numeric_limits<std::int64_t>::max());
         }},
        {"--nation-offset", DirectoryValue(&TSaveSpec::NationEntry, &TDir::DataOffset)},
        {"--nation-size", DirectoryValue(&TSaveSpec::NationEntry, &TDir::DataSize)},
        {"--staff-offset", DirectoryValue(&TSaveSpec::StaffEntry, &TDir::DataOffset)},
        {"--staff-size", DirectoryValue(&TSaveSpec::StaffEntry, &TDir::DataSize)},
        {"--player-offset", DirectoryValue(&TSaveSpec::PlayerEntry, &TDir::DataOffset)},
        {"--player-size", DirectoryValue(&TSaveSpec::PlayerEntry, &TDir::DataSize)},
    }};
    return options;
}

// The match is exact and case-sensitive; an abbreviated name counts as unknown.
const TOption& FindOption(std::string_view name) {
    for (const TOption& option : Options())
        if (option.Name == name)
            return option;
    throw TUsageError("unknown option \"" + std::string(name) + "\"");
}

// Needs the final counts, so it must run after the player default is filled in.
void CheckSpec(const TCommandLine& line) {
    if (line.Spec.Output.empty())
        throw TUsageError("--output FILE is required");
    if (!bkw::makesave::FitsDirectory(line.Spec))
        throw TUsageError("the tables are too large for the savegame's 32-bit offsets");
}

TCommandLine ParseCommandLine(int argc, char** argv) {
    TCommandLine line;
    line.Spec.Nations = DefaultNations;
    line.Spec.Staff = DefaultStaff;
    // Options come as name and value pairs in any order, and a repeated option overwrites its
    // earlier value.
    for (int i = 1; i < argc; ++i) {
        const std::string_view name = argv[i];
        // Returns before CheckSpec, so help works without --output. Mistakes in earlier options
        // are still reported first.
        if (name == "--help") {
            line.Help = true;
            return line;
        }
        const TOption& option = FindOption(name);
        if (i + 1 == argc)
            throw TUsageError(std::string(name) + " needs a value");
        // Takes the next argument whatever it looks like, so "--nation-offset -5" passes -5 as the
        // value; the increment keeps the loop from reading it as an option.
        option.Set(line, name, argv[++i]);
    }
    // Waits until all options are read, since --staff can follow --players. The division rounds
    // down: a staff of 101 gives 7070 / 100 = 70 players.
    if (!line.PlayersGiven)
        line.Spec.Players =
            static_cast<std::int32_t>(line.Spec.Staff * DefaultPlayersPercent / 100);
    CheckSpec(line);
    return line;
}

} // namespace

int main(int argc, char** argv) {
    TCommandLine line;
    try {
        line = ParseCommandLine(argc, argv);
    } catch (const TUsageError& error) {
        std::fprintf(stderr, "bkw-makesave: %s\n%s", error.what(), Synopsis);
        return ExitUsage;
    }
    if (line.Help) {
        std::printf("%s\n%s", Synopsis, Details);
        return 0;
    }
    // Kept apart from the parsing above, so a failure here prints only its message, without the
    // synopsis.
    try {
        bkw::makesave::WriteSaveGame(line.Spec);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "bkw-makesave: %s\n", error.what());
        return ExitFailure;
    }
    return 0;
}
