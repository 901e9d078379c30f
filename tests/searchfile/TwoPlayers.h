// The staff table behind tests/data/two-players.pls, and that file's bytes.
#pragma once

#include "savegame/bkwStaff.h"

#include "SaveGameBuilder.h"
#include "TestPaths.h"

#include <cstdint>
#include <string>
#include <vector>

namespace bkwtest {

// Identity bytes `base` + i; every byte after the identity is 0xC3, which no entry may hold.
inline bkw::TStaffRecord StaffWithIdentity(std::uint8_t base) {
    bkw::TStaffRecord record;
    record.Bytes.fill(0xC3);
    for (std::size_t i = 0; i < bkw::TStaffRecord::IdentityLength; ++i)
        record.Bytes[i] = static_cast<std::uint8_t>(base + i);
    return record;
}

// `count` staff records whose identity starts with their position p in little-endian (the
// rest of it is StaffWithIdentity's), so each entry tells which record it came from.
inline bkw::TcmStaffs NumberedStaffs(std::size_t count) {
    bkw::TcmStaffs staffs;
    for (std::size_t p = 0; p < count; ++p) {
        bkw::TStaffRecord record = StaffWithIdentity(0x40);
        for (std::size_t i = 0; i < 4; ++i)
            record.Bytes[i] = static_cast<std::uint8_t>(p >> (8 * i));
        staffs.StaffItems.push_back(record);
    }
    staffs.StaffCount = static_cast<std::int32_t>(count);
    return staffs;
}

// The two players of the expected file sit at positions 0 and 2, with another record between.
inline bkw::TcmStaffs TwoPlayerStaffs() {
    bkw::TcmStaffs staffs;
    staffs.StaffItems = {StaffWithIdentity(0x10), StaffWithIdentity(0xE0), StaffWithIdentity(0x80)};
    staffs.StaffCount = 3;
    return staffs;
}

inline const bkw::TFoundStaff TwoPlayersFound = {0, 2};

inline constexpr std::size_t TypeByteOffset = 5;

// The player-search file for TwoPlayersFound, made from the format by tests/data/make_expected.py.
inline std::vector<std::uint8_t> ExpectedTwoPlayers() {
    return ReadFileBytes(TestPath("BKW_TEST_DATA") / "two-players.pls");
}

inline std::vector<std::uint8_t> ExpectedTwoPlayersShortList() {
    std::vector<std::uint8_t> bytes = ExpectedTwoPlayers();
    bytes.at(TypeByteOffset) = 0x01;
    return bytes;
}

} // namespace bkwtest
