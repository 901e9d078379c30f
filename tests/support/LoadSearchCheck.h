// One run of the whole program path on arbitrary savegame bytes: load, search, write the search
// file, with every invariant checked on the way. The load fuzzer runs it on each input, and the
// fault tests replay the inputs it keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace bkwtest {

// A broken invariant; the fuzzer lets it escape, so that it counts as a finding.
class TInvariantError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

enum class TLoadCheckOutcome { Loaded, Compressed, ReadError, RangeError };

struct TLoadCheckResult {
    TLoadCheckOutcome Outcome = TLoadCheckOutcome::Loaded;
    std::string Error;       // the message of a read or range error
    std::size_t Matches = 0; // players written to the search file
};

// The name of the savegame and of the search file, in the current working directory, which
// must hold a search/ directory.
inline constexpr const char* CheckSaveGameName = "input.sav";
inline constexpr const char* CheckSearchFileName = "fuzz";

// Writes `data` as the savegame and loads it; when it loads, searches it with criteria taken
// from its last bytes and writes the matches as a search file. Returns how the load ended and
// how many players were written. Raises TInvariantError when a result contradicts the file
// formats.
TLoadCheckResult CheckLoadSearchWrite(const std::uint8_t* data, std::size_t size);

} // namespace bkwtest
