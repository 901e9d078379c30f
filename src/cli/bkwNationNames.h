// Finding the nation that --nation NAME means, as a player types a name: the whole name in any
// case, or the beginning of one.
#pragma once

#include "cli/bkwConsoleText.h"
#include "savegame/bkwNation.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bkw::cli {

enum class TNationMatch {
    Named,     // Positions: the nations of that name, exactly or else in another case
    Begun,     // Positions: the nations whose name begins so, all of one name in any case
    Ambiguous, // Positions: the nations whose name begins so, of several names
    None,      // Positions: the first nation of each nearest name, at most NearestNames of them
};

struct TNationLookup {
    TNationMatch Match = TNationMatch::None;
    std::vector<std::int32_t> Positions; // in table order
};

inline constexpr std::size_t NearestNames = 3;

// The nations `typed` names. A nation's name is read as its stored bytes, as the game's code page
// reads them (Utf8FromSaveGameText), and as --nations shows it in `charset` (NationField), so
// that what --nations prints is found again; `typed` is its bytes, or where they are no UTF-8
// (an 8-bit locale's letters), also as the game's code page reads them. The whole name matches
// first, exactly and then in any case; then a beginning of names in any case. When nothing
// matches, the nearest names are those that the fewest single letters (added, dropped or
// changed) make a beginning of.
TNationLookup FindNation(const TcmNations& nations, const std::string& typed, TCharset charset);

// `text` with the letters of Latin, Greek and Cyrillic that have a small form in that form;
// everything else, bytes outside UTF-8 among it, as it is. Compared so, two names differ only in
// case.
std::u32string FoldedCase(std::string_view text);

} // namespace bkw::cli
