#include "searchfile/bkwSearchFile.h"

#include "TwoPlayers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using bkw::TSearchFileKind;

constexpr std::size_t CountOffset = 367;
constexpr std::size_t EntriesOffset = 371;
constexpr std::size_t EntrySize = 44;
constexpr std::size_t ClosingBlockSize = 186;
constexpr std::size_t EntryFirstSliceOffset = 12; // where identity bytes 0-3 land in an entry

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes.at(offset)) |
           static_cast<std::uint32_t>(bytes.at(offset + 1)) << 8 |
           static_cast<std::uint32_t>(bytes.at(offset + 2)) << 16 |
           static_cast<std::uint32_t>(bytes.at(offset + 3)) << 24;
}

TEST(BuildSearchFile, PlayerSearchEqualsHandMadeFile) {
    const std::vector<std::uint8_t> expected = bkwtest::ExpectedTwoPlayers();
    EXPECT_EQ(bkw::BuildSearchFile(TSearchFileKind::skPlayerSearch, bkwtest::TwoPlayersFound,
                                   bkwtest::TwoPlayerStaffs()),
              expected);
}

TEST(BuildSearchFile, ShortListDiffersOnlyInTypeByte) {
    ASSERT_EQ(bkwtest::ExpectedTwoPlayers().at(bkwtest::TypeByteOffset), 0x04);
    EXPECT_EQ(bkw::BuildSearchFile(TSearchFileKind::skShortList, bkwtest::TwoPlayersFound,
                                   bkwtest::TwoPlayerStaffs()),
              bkwtest::ExpectedTwoPlayersShortList());
}

TEST(BuildSearchFile, SizeCountAndEntryOrderFollowFoundStaff) {
    const std::vector<std::uint8_t> twoPlayers = bkwtest::ExpectedTwoPlayers();
    const std::vector<std::uint8_t> header(twoPlayers.begin(), twoPlayers.begin() + CountOffset);
    const std::vector<std::uint8_t> closing(twoPlayers.end() - ClosingBlockSize, twoPlayers.end());

    for (const std::size_t n : {0u, 1u, 10u, 300u}) {
        SCOPED_TRACE(std::to_string(n) + " entries");
        // Every other staff position, so an entry taken by its index instead shows.
        const bkw::TcmStaffs staffs = bkwtest::NumberedStaffs(2 * n + 1);
        bkw::TFoundStaff found;
        for (std::size_t i = 0; i < n; ++i)
            found.push_back(static_cast<std::int32_t>(2 * i + 1));

        const std::vector<std::uint8_t> bytes =
            bkw::BuildSearchFile(TSearchFileKind::skPlayerSearch, found, staffs);
        ASSERT_EQ(bytes.size(), 557 + 44 * n);
        EXPECT_EQ(bkw::SearchFileSize(n), bytes.size());
        EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin()));
        EXPECT_EQ(U32At(bytes, CountOffset), n);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(U32At(bytes, EntriesOffset + EntrySize * i + EntryFirstSliceOffset),
                      static_cast<std::uint32_t>(found[i]))
                << "entry " << i;
        EXPECT_TRUE(std::equal(closing.begin(), closing.end(), bytes.end() - ClosingBlockSize));
    }
}

} // namespace
