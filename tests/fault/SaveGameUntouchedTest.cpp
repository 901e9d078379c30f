// No load changes the savegame, whether it succeeds or fails; a read-only savegame loads and an
// unreadable one is an open error.
#include "ChildExit.h"
#include "SaveGameBuilder.h"
#include "savegame/bkwLoad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using bkwtest::TSaveGameBuilder;

enum class TExpected { Loaded, Compressed, ReadError, RangeError };

TSaveGameBuilder SmallGame() {
    TSaveGameBuilder builder;
    builder.AddNation("Wales");
    builder.AddNation("France", true);
    builder.AddPlayingStaff({.Age = 22, .Nation = 1}, {.Ability = 90});
    builder.AddStaff({.Age = 48, .Nation = 0, .PlayerIndex = -1});
    builder.AddPlayingStaff({.Age = 30, .Nation = 0, .SecondNation = 1}, {.Potential = 170});
    return builder;
}

struct TVariant {
    const char* Name;
    std::function<void(TSaveGameBuilder&)> Break;
    TExpected Expected;
};

void PrintTo(const TVariant& variant, std::ostream* out) {
    *out << variant.Name;
}

const TVariant Variants[] = {
    {"Valid", [](TSaveGameBuilder&) {}, TExpected::Loaded},
    {"Compressed", [](TSaveGameBuilder& b) { b.FormatWord = 0x1A2B; }, TExpected::Compressed},
    {"ShorterThanFormatWord", [](TSaveGameBuilder& b) { b.TruncateTo = 3; }, TExpected::ReadError},
    {"EndsInsideDirectory", [](TSaveGameBuilder& b) { b.TruncateTo = 4303; }, TExpected::ReadError},
    {"Truncated", [](TSaveGameBuilder& b) { b.TruncateTo = b.Bytes().size() - 30; },
     TExpected::ReadError},
    {"NegativeSize", [](TSaveGameBuilder& b) { b.StaffEntry.DataSize = -110; },
     TExpected::RangeError},
    {"PastEnd", [](TSaveGameBuilder& b) { b.PlayerEntry.DataOffset = 1'000'000; },
     TExpected::ReadError},
    {"NegativeOffset", [](TSaveGameBuilder& b) { b.NationEntry.DataOffset = -290; },
     TExpected::ReadError},
};

TExpected LoadOutcome(const fs::path& path) {
    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    try {
        const bkw::TLoadResult result = bkw::LoadSaveGame(path, {}, nations, staffs);
        return result.Outcome == bkw::TLoadOutcome::loCompressed ? TExpected::Compressed
                                                                 : TExpected::Loaded;
    } catch (const bkw::TRangeError&) {
        return TExpected::RangeError;
    } catch (const bkw::TReadError&) {
        return TExpected::ReadError;
    }
}

struct TFileState {
    std::vector<std::uint8_t> Bytes;
    fs::file_time_type Modified;
    fs::perms Permissions;
    bool operator==(const TFileState&) const = default;
};

TFileState StateOf(const fs::path& path) {
    return {bkwtest::ReadFileBytes(path), fs::last_write_time(path),
            fs::status(path).permissions()};
}

// Writes the savegame with a modification time well in the past, so that any write shows.
fs::path WriteAged(const TSaveGameBuilder& builder, const fs::path& path) {
    builder.Write(path);
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(72));
    return path;
}

class SaveGameUntouched : public ::testing::TestWithParam<TVariant> {
protected:
    bkwtest::TTempDir Dir;
};

TEST_P(SaveGameUntouched, ByAnyLoad) {
    TSaveGameBuilder builder = SmallGame();
    GetParam().Break(builder);
    const fs::path path = WriteAged(builder, Dir / "game.sav");
    const TFileState before = StateOf(path);

    EXPECT_EQ(LoadOutcome(path), GetParam().Expected);
    EXPECT_EQ(LoadOutcome(path), GetParam().Expected) << "a second load of the same file";

    EXPECT_TRUE(StateOf(path) == before);
}

INSTANTIATE_TEST_SUITE_P(Variants, SaveGameUntouched, ::testing::ValuesIn(Variants),
                         [](const auto& test) { return std::string(test.param.Name); });

#ifndef _WIN32 // mode bits and setuid; tests/windows covers the read-only attribute
// Exit codes of the child that loads a savegame as an unprivileged user.
constexpr int ChildLoaded = 0;
constexpr int ChildOpenError = 3;
constexpr int ChildOtherOutcome = 1;

// Runs in a child process: as root, it first becomes "nobody", for whom the mode bits count.
[[noreturn]] void LoadAsUnprivilegedUser(const fs::path& dir, const std::string& name) {
    fs::current_path(dir);
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
        std::fprintf(stderr, "cannot drop privileges\n");
        std::_Exit(2);
    }
    try {
        bkw::TcmNations nations;
        bkw::TcmStaffs staffs;
        const bkw::TLoadResult result = bkw::LoadSaveGame(name, {}, nations, staffs);
        const bool loaded = result.Outcome == bkw::TLoadOutcome::loLoaded && staffs.StaffCount == 3;
        std::_Exit(loaded ? ChildLoaded : ChildOtherOutcome);
    } catch (const bkw::TOpenError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::_Exit(ChildOpenError);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        std::_Exit(ChildOtherOutcome);
    }
}

struct TModeCase {
    const char* Name;
    fs::perms Mode;
    int ExitCode;
};

void PrintTo(const TModeCase& mode, std::ostream* out) {
    *out << mode.Name;
}

const TModeCase ModeCases[] = {
    {"ReadOnlyStillLoads", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
     ChildLoaded},
    {"UnreadableIsAnOpenError", fs::perms::owner_write, ChildOpenError},
};

class SaveGameMode : public ::testing::TestWithParam<TModeCase> {};

TEST_P(SaveGameMode, LoadsAsItsModeAllowsAndStaysUnchanged) {
    bkwtest::TTempDir dir;
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read |
                                    fs::perms::group_exec | fs::perms::others_read |
                                    fs::perms::others_exec);
    const fs::path path = WriteAged(SmallGame(), dir / "game.sav");
    fs::permissions(path, GetParam().Mode);
    const TFileState before = StateOf(path);

    BKW_EXPECT_EXIT(LoadAsUnprivilegedUser(dir.Path(), "game.sav"),
                    ::testing::ExitedWithCode(GetParam().ExitCode), "");

    EXPECT_TRUE(StateOf(path) == before);
}

INSTANTIATE_TEST_SUITE_P(Modes, SaveGameMode, ::testing::ValuesIn(ModeCases),
                         [](const auto& test) { return std::string(test.param.Name); });
#endif // _WIN32

} // namespace
