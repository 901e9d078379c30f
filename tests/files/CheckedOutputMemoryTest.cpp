// A checked standard stream once memory has run out: no write takes any, so none can fail where
// std::ostream swallows the exception and the output would be lost with a clean close. This
// binary replaces the global operator new (AllocationLimit.h), so that every allocation fails
// while a test asks.
#include "AllocationLimit.h"
#include "SaveGameBuilder.h"
#include "files/bkwProcess.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>

namespace {

// Lines of --list length; single characters, which fill a buffer to each of its sizes in turn;
// pieces of a buffer's size and more.
std::vector<std::string> Pieces() {
    std::vector<std::string> pieces;
    for (int i = 0; i < 3000; ++i)
        pieces.push_back(std::to_string(i) + "\t18\tEngland\t-\t90\t179\tattacker\n");
    for (int i = 0; i < 9000; ++i)
        pieces.emplace_back(1, static_cast<char>('a' + i % 26));
    const std::size_t sizes[] = {1, 1, 4095, 4096, 4097, 100000};
    for (const std::size_t size : sizes)
        pieces.emplace_back(size, 'p');
    return pieces;
}

TEST(CheckedOutputWithoutMemory, DeliversEveryByte) {
    bkwtest::TTempDir dir;
    const std::string path = (dir / "out").string();
    const std::vector<std::string> pieces = Pieces();
    std::string expected;
    for (const std::string& piece : pieces)
        expected += piece;
    expected += "z\n";

    bkw::files::TCheckedOutput buffer(open(path.c_str(), O_WRONLY | O_CREAT, 0644));
    std::ostream out(&buffer);
    std::error_code closed;
    bool good = false;
    {
        const bkwtest::TAllocationLimit noMemory(0);
        for (const std::string& piece : pieces)
            out << piece;
        out.put('z') << std::endl;
        good = out.good();
        closed = buffer.Close();
    }
    EXPECT_TRUE(good);
    EXPECT_FALSE(closed) << closed.message();
    const std::vector<std::uint8_t> bytes = bkwtest::ReadFileBytes(path);
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_EQ(written.size(), expected.size());
    EXPECT_TRUE(written == expected) << "the bytes differ";
}

} // namespace
