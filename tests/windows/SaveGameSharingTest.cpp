// The savegame on Windows: the game may hold it open while it is loaded, and the program only
// reads it.
#include "SaveGameBuilder.h"
#include "WinHandle.h"
#include "savegame/bkwCommon.h"
#include "savegame/bkwLoad.h"

#include <gtest/gtest.h>
#include <winioctl.h> // FSCTL_SET_SPARSE

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace {

using bkwtest::TWinHandle;

// Checks which other open handles a savegame load tolerates, what OpenSaveGame leaves possible for
// others, that a load changes nothing on disk, and that stream offsets go past 32 bits. For each
// test SetUp writes a fresh savegame with two nations and one playing staff; the test then opens
// it through OpenAsAnotherProgram, loads it through Load, or does both. The other program is only
// a second handle in this process, which is enough because Windows checks sharing for each open
// handle, not for each process.
class SaveGameSharing : public ::testing::Test {
protected:
    void SetUp() override {
        bkwtest::TSaveGameBuilder game;
        game.AddNation("Russia");
        game.AddNation("England", true);
        game.AddPlayingStaff({.Age = 21, .Nation = 1}, {.Ability = 150});
        game.Write(SavePath);
        OriginalBytes = bkwtest::ReadFileBytes(SavePath);
    }

    // An exception from LoadSaveGame passes through to the test, and LoadedStaff then keeps its
    // old value.
    bkw::TLoadResult Load() {
        bkw::TcmNations nations;
        bkw::TcmStaffs staffs;
        bkw::TLoadResult result = bkw::LoadSaveGame(SavePath, nullptr, nations, staffs);
        LoadedStaff = staffs.StaffItems.size();
        return result;
    }

    // Windows checks sharing both ways: the access asked for here must be allowed by the handles
    // already open, and their access must be allowed by `share`. The file counts as held only
    // while the returned object lives, so callers keep it in a named variable.
    TWinHandle OpenAsAnotherProgram(DWORD access, DWORD share) const {
        return TWinHandle(CreateFileA(SavePath.string().c_str(), access, share, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }

    bkwtest::TTempDir Dir;
    // Declared after Dir because its initialiser uses Dir; members are initialised in order of
    // declaration.
    std::filesystem::path SavePath = Dir / "game.sav";
    std::vector<std::uint8_t> OriginalBytes;
    std::size_t LoadedStaff = 0;
};

constexpr DWORD ReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr DWORD ShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;

struct THolder {
    const char* Label;
    DWORD Access;
    DWORD Share;
    bool Loads; // false: the load fails with TOpenError
};

// The second row loads only if the loader shares writing, since the holder has write access. The
// third loads only if the loader asks for no write access, since the holder does not share it. The
// last shares nothing, so even a plain read is refused.
constexpr THolder Holders[] = {
    {"GameReadingAndWriting", ReadWrite, ShareReadWrite, true},
    {"GameWritingSharingOnlyReading", ReadWrite, FILE_SHARE_READ, true},
    {"ReaderDenyingWriters", GENERIC_READ, FILE_SHARE_READ, true},
    {"ExclusiveHolder", ReadWrite, 0, false},
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const THolder& holder, std::ostream* out) {
    *out << holder.Label;
}

class SaveGameHeldOpen : public SaveGameSharing, public ::testing::WithParamInterface<THolder> {};

TEST_P(SaveGameHeldOpen, LoadsWhileAnotherProgramHoldsTheFile) {
    const THolder& holder = GetParam();
    // Has to stay in scope until the load is over, or the file would no longer be held.
    const TWinHandle held = OpenAsAnotherProgram(holder.Access, holder.Share);
    ASSERT_TRUE(held.IsOpen()) << "error " << GetLastError();

    if (holder.Loads) {
        const bkw::TLoadResult result = Load();
        EXPECT_EQ(result.Outcome, bkw::TLoadOutcome::loLoaded);
        EXPECT_EQ(result.NationNames, (std::vector<std::string>{"Russia", "England"}));
        EXPECT_EQ(LoadedStaff, 1u);
    } else {
        // A try block instead of EXPECT_THROW, because the message is checked too: it must name
        // the file. An exception of another type escapes and fails the test.
        try {
            Load();
            FAIL() << "the load should fail while the file is held exclusively";
        } catch (const bkw::TOpenError& error) {
            EXPECT_NE(std::string(error.what()).find(SavePath.string()), std::string::npos)
                << error.what();
        }
    }
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Holders, SaveGameHeldOpen, ::testing::ValuesIn(Holders),
                         [](const auto& test) { return std::string(test.param.Label); });

// While the program has the savegame open, the game can still open it for reading and writing.
TEST_F(SaveGameSharing, OpenSaveGameLetsTheGameReadAndWrite) {
    const bkw::TSaveStream stream = bkw::OpenSaveGame(SavePath);
    const TWinHandle game = OpenAsAnotherProgram(ReadWrite, ShareReadWrite);
    EXPECT_TRUE(game.IsOpen()) << "error " << GetLastError();
}

// A reader that refuses writers gets in only if the program holds no write access.
TEST_F(SaveGameSharing, OpenSaveGameHoldsNoWriteAccess) {
    const bkw::TSaveStream stream = bkw::OpenSaveGame(SavePath);
    const TWinHandle reader = OpenAsAnotherProgram(GENERIC_READ, FILE_SHARE_READ);
    EXPECT_TRUE(reader.IsOpen()) << "error " << GetLastError();
}

FILETIME LastWriteTime(const std::filesystem::path& path) {
    // Asking only for attributes keeps this open clear of sharing conflicts and works on a
    // read-only file. If it fails, the expectation below records it and a zero time is returned.
    const TWinHandle file(CreateFileA(path.string().c_str(), FILE_READ_ATTRIBUTES, ShareReadWrite,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    FILETIME written{};
    EXPECT_TRUE(file.IsOpen() && GetFileTime(file.Get(), nullptr, nullptr, &written));
    return written;
}

TEST_F(SaveGameSharing, ReadOnlySaveGameLoadsAndIsLeftAsItWas) {
    // With this attribute set, Windows refuses any open that asks for write access, so a load that
    // asked for it would fail here.
    ASSERT_TRUE(SetFileAttributesA(SavePath.string().c_str(), FILE_ATTRIBUTE_READONLY));
    const FILETIME before = LastWriteTime(SavePath);

    EXPECT_EQ(Load().Outcome, bkw::TLoadOutcome::loLoaded);
    EXPECT_EQ(LoadedStaff, 1u);

    const FILETIME after = LastWriteTime(SavePath);
    EXPECT_EQ(CompareFileTime(&before, &after), 0);
    EXPECT_EQ(GetFileAttributesA(SavePath.string().c_str()) & FILE_ATTRIBUTE_READONLY,
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(bkwtest::ReadFileBytes(SavePath), OriginalBytes);
    // Cleared again because DeleteFile refuses a read-only file.
    SetFileAttributesA(SavePath.string().c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Positions past 4 GiB: the stream measures and seeks with 64-bit offsets (a 32-bit long
// would lose them). The file is sparse, so it costs no disk space.
TEST_F(SaveGameSharing, StreamSizeAndSeekUseSixtyFourBitOffsets) {
    const std::filesystem::path big = Dir / "big.sav";
    // 4294967296 + 12345 = 4294979641; cut to 32 bits it would be 12345, so a truncated offset
    // lands on a clearly different place.
    constexpr std::int64_t MarkAt = (std::int64_t{1} << 32) + 12345;
    const std::uint8_t mark[4] = {'B', 'K', 'W', '!'};
    {
        // Opened without sharing, so the block must end and close it before OpenSaveGame can open
        // the file.
        const TWinHandle file(CreateFileA(big.string().c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file.IsOpen());
        DWORD returned = 0;
        // Comes before the write, so that the gap in front of the mark is not allocated.
        DeviceIoControl(file.Get(), FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
        LARGE_INTEGER at;
        at.QuadPart = MarkAt;
        // Moving past the end does not grow the file; the write below does.
        ASSERT_TRUE(SetFilePointerEx(file.Get(), at, nullptr, FILE_BEGIN));
        DWORD written = 0;
        ASSERT_TRUE(WriteFile(file.Get(), mark, sizeof mark, &written, nullptr));
        ASSERT_EQ(written, sizeof mark);
    }

    bkw::TSaveStream stream = bkw::OpenSaveGame(big);
    EXPECT_EQ(stream.Size(), MarkAt + 4);
    stream.Seek(MarkAt);
    std::uint8_t read[4] = {};
    stream.ReadExact(read, sizeof read, "the mark");
    EXPECT_EQ(std::vector<std::uint8_t>(read, read + 4), std::vector<std::uint8_t>(mark, mark + 4));
    EXPECT_EQ(stream.Position(), MarkAt + 4);
    // The stream now stands at the end, so a single byte more must throw rather than come back as
    // a short read.
    EXPECT_THROW(stream.ReadExact(read, 1, "a byte past the end"), bkw::TReadError);
}

} // namespace
