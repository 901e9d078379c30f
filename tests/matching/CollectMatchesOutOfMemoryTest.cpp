// CollectMatches when the memory for FoundStaff runs out: std::bad_alloc reaches the caller, and
// FoundStaff is left empty, not with part of a result. This binary replaces the global operator
// new, so that allocations from a chosen size on fail while a test asks for it.
#include "matching/bkwSearch.h"

#include "SaveGameBuilder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <new>
#include <string>

namespace {

// Allocations of this many bytes or more fail.
std::size_t FailFrom = std::numeric_limits<std::size_t>::max();

void* Allocate(std::size_t bytes) {
    if (bytes >= FailFrom)
        throw std::bad_alloc();
    if (void* memory = std::malloc(bytes == 0 ? 1 : bytes))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t bytes) {
    return Allocate(bytes);
}
void* operator new[](std::size_t bytes) {
    return Allocate(bytes);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}

namespace {

using bkwtest::TTables;

// While it lives, allocations of `bytes` or more fail.
class TAllocationLimit {
public:
    explicit TAllocationLimit(std::size_t bytes) { FailFrom = bytes; }
    ~TAllocationLimit() { FailFrom = std::numeric_limits<std::size_t>::max(); }
    TAllocationLimit(const TAllocationLimit&) = delete;
    TAllocationLimit& operator=(const TAllocationLimit&) = delete;
};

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
