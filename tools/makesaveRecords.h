// Makers of synthetic nation, staff and player records. Each maker is called for positions
// 0, 1, 2, ... in order and fills every byte the program does not read with random bytes.
#pragma once

#include "makesaveRandom.h"
#include "savegame/bkwNation.h"
#include "savegame/bkwStaff.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace bkw::makesave {

class TNationMaker {
public:
    TNationMaker(TRandom random, std::int32_t nationCount);
    TNationRecord Make(std::int32_t position);

private:
    std::uint8_t EUStatusValue();
    std::string UniqueName();
    std::string FullLengthName();
    std::string BaseName();
    void AddAccent(std::string& name);

    TRandom FRandom;
    std::int32_t FEmptyNamePosition = -1;
    std::set<std::string> FUsedNames;
};

class TStaffMaker {
public:
    // `random` draws the record bytes, `pairing` chooses which staff play and with which player.
    TStaffMaker(TRandom random, TRandom pairing, std::int32_t nationCount, std::int32_t staffCount,
                std::int32_t playerCount);
    TStaffRecord Make(std::int32_t position);

private:
    std::int32_t NationValue();
    std::int32_t SecondNationValue();
    std::int32_t OutOfNationTable();
    std::int32_t FreeTransferMarkValue();
    std::int32_t PlayerIndexValue(std::int32_t position);
    std::int32_t NotPlayingValue();

    TRandom FRandom;
    TRandom FPairing;
    std::int32_t FNationCount;
    std::int32_t FStaffCount;
    std::int32_t FPlayerCount;
    // Player positions in the order the playing staff take them: a random part-permutation.
    std::vector<std::int32_t> FPlayerOrder;
    std::size_t FPlayersTaken = 0;
};

class TPlayerMaker {
public:
    explicit TPlayerMaker(TRandom random) : FRandom(random) {}
    TPlayerRecord Make();

private:
    std::vector<TRole> FittingRoles();
    std::uint8_t NotFittingValue();

    TRandom FRandom;
};

// Little-endian stores into an unaligned byte block.
void StoreU16(std::uint8_t* out, std::uint16_t value);
void StoreI32(std::uint8_t* out, std::int32_t value);

} // namespace bkw::makesave
