// CollectMatches when the memory for FoundStaff runs out: std::bad_alloc reaches the caller, and
// FoundStaff is left empty, not with part of a result. This binary replaces the global operator
// new (AllocationLimit.h), so that allocations from a chosen size on fail while a test asks.
#include "matching/bkwSearch.h"

#include "AllocationLimit.h"
#include "SaveGameBuilder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace {

using bkwtest::TAllocationLimit;
using bkwtest::TTables;

// 1,000 players: their positions need 4,000 bytes, past a limit of 1 KiB.
constexpr int PlayerCount = 1000;
constexpr std::size_t Limit = 1024;

TTables EveryoneAPlayer() {
    bkwtest::TSaveGameBuilder b;
    b.AddNation("Wales");
    for (int i = 0; i < PlayerCount; ++i)
        b.AddPlayingStaff({}, {});
    return b.Tables();
}

bkw::TFoundStaff AllPositions() {
    bkw::TFoundStaff positions;
    for (std::int32_t i = 0; i < PlayerCount; ++i)
        positions.push_back(i);
    return positions;
}

TEST(CollectMatchesOutOfMemory, RaisesBadAllocAndLeavesFoundStaffEmpty) {
    const TTables tables = EveryoneAPlayer();
    bkw::TFoundStaff found = {7, 3, 99};
    {
        const TAllocationLimit limit(Limit);
        EXPECT_THROW(bkw::CollectMatches({}, tables.Nations, tables.Staffs, found), std::bad_alloc);
        EXPECT_TRUE(found.empty()) << "kept " << found.size() << " positions";
    }
    EXPECT_TRUE(bkw::CollectMatches({}, tables.Nations, tables.Staffs, found));
    EXPECT_EQ(found, AllPositions());
}

// A FoundStaff with room from an earlier search needs no memory for a search of that size.
TEST(CollectMatchesOutOfMemory, SearchesIntoTheRoomOfAnEarlierResult) {
    const TTables tables = EveryoneAPlayer();
    bkw::TFoundStaff found;
    ASSERT_TRUE(bkw::CollectMatches({}, tables.Nations, tables.Staffs, found));
    const TAllocationLimit limit(Limit);
    EXPECT_TRUE(bkw::CollectMatches({}, tables.Nations, tables.Staffs, found));
    EXPECT_EQ(found.size(), std::size_t{PlayerCount});
}

} // namespace
