/*
 * Prints savegame tables and search file entries as tab-separated lines on console.Out.
 * ListMatches and ShowEntries both build the line of a staff record with MatchLine, so a found
 * entry reads the same in either output. Lines end with "\n" and the stream is flushed once, after
 * the last of them.
 */
#include "cli/bkwListing.h"

#include "cli/bkwArguments.h"
#include "searchfile/bkwSearchFileReader.h"

#include <ostream>
#include <string>

namespace bkw::cli {
namespace {

const std::string Unknown = "-";

std::string NationName(const TcmNations& nations, std::int32_t position, TCharset charset) {
    const TNationRecord* nation = nations.At(position);
    return nation != nullptr ? NationField(nation->Name(), charset) : Unknown;
}

// Joins the names with commas in the order of AllRoles. A player who fits no role gives "none", so
// the field is not left empty.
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

std::string MatchLine(std::int32_t staffPosition, const TcmNations& nations,
                      const TcmStaffs& staffs, TCharset charset) {
    // Unlike the nation and player lookups, which fall back to "-", at() throws std::out_of_range
    // for a position outside the table; a negative one becomes a huge index and throws too.
    const TStaffRecord& staff = staffs.StaffItems.at(static_cast<std::size_t>(staffPosition));
    std::vector<std::string> fields = {std::to_string(staffPosition), std::to_string(staff.Age()),
                                       NationName(nations, staff.Nation(), charset),
                                       NationName(nations, staff.SecondNation(), charset)};
    if (const TPlayerRecord* player = staffs.PlayerAt(staff.PlayerIndex())) {
        fields.push_back(std::to_string(player->Ability()));
        fields.push_back(std::to_string(player->Potential()));
        fields.push_back(FittedRoles(*player));
    } else {
        // A staff record without a player still gets ability, potential and roles, so a line has
        // seven fields either way.
        fields.insert(fields.end(), 3, Unknown);
    }
    std::string line = fields.front();
    for (std::size_t i = 1; i < fields.size(); ++i)
        line += "\t" + fields[i];
    return line;
}

std::string IdentityHex(const TStaffIdentity& identity) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string hex;
    for (const std::uint8_t byte : identity) {
        // High half first: the byte 0x3A gives "3", then "a".
        hex += Digits[byte >> 4];
        hex += Digits[byte & 0x0F];
    }
    return hex;
}

} // namespace

void ListMatches(const TConsole& console, const TFoundStaff& found, const TcmNations& nations,
                 const TcmStaffs& staffs) {
    for (const std::int32_t position : found)
        console.Out << MatchLine(position, nations, staffs, console.Charset) << "\n";
    console.Out << std::flush;
}

void ListNationTable(const TConsole& console, const TcmNations& nations) {
    for (std::size_t i = 0; i < nations.Items.size(); ++i)
        console.Out << std::to_string(i) + "\t" +
                           NationField(nations.Items[i].Name(), console.Charset) + "\t" +
                           (nations.Items[i].IsEU() ? "EU" : "non-EU")
                    << "\n";
    console.Out << std::flush;
}

bool ShowEntries(const TConsole& console, const TSearchFileContent& content,
                 const TEntriesFound* found) {
    console.Out << (content.Kind() == TSearchFileKind::skShortList ? "shortlist" : "player-search")
                << "\t" << content.Entries.size() << "\n";
    bool allFound = true;
    for (std::size_t i = 0; i < content.Entries.size(); ++i) {
        // Positions runs parallel to content.Entries and needs an element for each entry, because
        // the index is not checked here.
        if (found != nullptr && found->Positions[i] != NotInTheSaveGame) {
            console.Out << MatchLine(found->Positions[i], found->Nations, found->Staffs,
                                     console.Charset)
                        << "\n";
            continue;
        }
        // Without a savegame this leaves allFound true; with one, the line is reached only for a
        // missing entry, and allFound then stays false to the end.
        allFound = allFound && found == nullptr;
        console.Out << (found != nullptr ? "not found" : std::to_string(i)) << "\t"
                    << IdentityHex(IdentityOf(content.Entries[i])) << "\n";
    }
    console.Out << std::flush;
    return allFound;
}

} // namespace bkw::cli
