// Runs that add to one search file at once, or write it while another adds to it: each waits for
// the folder's lock, so every run that says "saved" built on the file the run before it left,
// and no player that a run reported goes missing. A file that another program changes while an
// addition waits at its question is not built on: the addition refuses, and the file stays.
#include "searchfile/bkwSearchFileAppend.h"

#include "PendingFileSeams.h"
#include "SaveGameBuilder.h"
#include "TwoPlayers.h"
#include "files/bkwFileError.h"
#include "searchfile/bkwSearchFileReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using bkw::TAppendOutcome;
using bkw::TSearchFileKind;

constexpr int Runs = 8;
constexpr std::size_t PlayersPerRun = 30;
constexpr int Rounds = 5;

// Run r adds the players PlayersPerRun * r to PlayersPerRun * (r + 1) - 1; 0 to 9 start the file.
bkw::TFoundStaff PlayersOfRun(int run) {
    bkw::TFoundStaff found;
    for (std::size_t i = 0; i < PlayersPerRun; ++i)
        found.push_back(
            static_cast<std::int32_t>(PlayersPerRun * static_cast<std::size_t>(run) + i));
    return found;
}

// The staff positions of the file's entries, in file order (each identity names its position).
std::vector<std::int32_t> EntriesOf(const fs::path& file) {
    const bkw::TSearchFileContent content = bkw::ReadSearchFile(file);
    std::vector<std::int32_t> positions;
    for (const bkw::TSearchFileEntry& entry : content.Entries) {
        const bkw::TStaffIdentity identity = bkw::IdentityOf(entry);
        positions.push_back(identity[0] | identity[1] << 8 | identity[2] << 16);
    }
    return positions;
}

// Marks the threads whose writes the seams slow down.
thread_local bool Slowed = false;

class AppendRace : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory("search");
        // Each write pauses in the middle, so that the runs' steps would interleave unless they
        // wait for one another.
        Seams.Seams().AfterWrite = [](std::size_t) {
            if (Slowed)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
    }

    bkwtest::TTempDir Dir;
    bkwtest::TCurrentDir InDir{Dir.Path()};
    bkwtest::TPendingFileSeamsScope Seams{bkwtest::TNewFile::UnnamedWhereAvailable};
    const bkw::TcmStaffs Staffs = bkwtest::NumberedStaffs(PlayersPerRun * (Runs + 1));
    const fs::path File = "search/scouts.pls";

    // Starts `body(run)` for every run at once and waits for all; returns what each said:
    // "saved", or why not.
    static std::vector<std::string> AllAtOnce(int runs, const std::function<bool(int)>& body) {
        std::atomic<bool> go{false};
        std::vector<std::string> said(static_cast<std::size_t>(runs));
        std::vector<std::thread> threads;
        for (int run = 0; run < runs; ++run)
            threads.emplace_back([&, run] {
                Slowed = true;
                while (!go)
                    std::this_thread::yield();
                std::string& saved = said[static_cast<std::size_t>(run)];
                try {
                    saved = body(run) ? "saved" : "not saved";
                } catch (const bkw::TFileError& error) {
                    saved = error.what();
                }
            });
        go = true;
        for (std::thread& thread : threads)
            thread.join();
        return said;
    }

    bkw::TAppendResult Append(const bkw::TFoundStaff& found,
                              const std::function<bool(const std::string&)>& confirm) const {
        return bkw::AppendToSearchFile(TSearchFileKind::skShortList, "scouts", found, Staffs,
                                       {confirm, {}});
    }
};

const auto Agree = [](const std::string&) { return true; };

TEST_F(AppendRace, AppendsAtOnceKeepEveryRunsPlayers) {
    for (int round = 0; round < Rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bkwtest::WriteFileBytes(File, bkw::BuildSearchFile(TSearchFileKind::skShortList,
                                                           {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, Staffs));
        const std::vector<std::string> said = AllAtOnce(Runs, [&](int run) {
            return Append(PlayersOfRun(run + 1), Agree).Outcome == TAppendOutcome::Written;
        });
        const std::vector<std::int32_t> entries = EntriesOf(File);
        EXPECT_EQ(entries.size(), 10 + PlayersPerRun * Runs);
        const std::set<std::int32_t> held(entries.begin(), entries.end());
        for (int run = 0; run < Runs; ++run) {
            EXPECT_EQ(said[static_cast<std::size_t>(run)], "saved");
            for (const std::int32_t player : PlayersOfRun(run + 1))
                EXPECT_EQ(held.count(player), 1u) << "run " << run << ", player " << player;
        }
    }
}

// The plain write replaces the file with the user's consent; what stays is its file, or its file
// and then the players that the addition after it added.
TEST_F(AppendRace, AnAppendAndAPlainWriteLeaveTheLastOnesFileBuiltOnTheOther) {
    for (int round = 0; round < Rounds * 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        bkwtest::WriteFileBytes(File,
                                bkw::BuildSearchFile(TSearchFileKind::skShortList, {0, 1}, Staffs));
        const std::vector<std::string> said = AllAtOnce(2, [&](int run) {
            if (run == 0)
                return Append(PlayersOfRun(1), Agree).Outcome == TAppendOutcome::Written;
            return bkw::WriteSearchFile(TSearchFileKind::skShortList, "scouts", PlayersOfRun(2),
                                        Staffs, {Agree, {}});
        });
        ASSERT_EQ(said, (std::vector<std::string>{"saved", "saved"}));
        const std::vector<std::int32_t> entries = EntriesOf(File);
        std::vector<std::int32_t> writeThenAppend = PlayersOfRun(2);
        for (const std::int32_t player : PlayersOfRun(1))
            writeThenAppend.push_back(player);
        EXPECT_TRUE(entries == PlayersOfRun(2) || entries == writeThenAppend) << entries.size();
    }
}

// While one addition waits at its question, the next waits for it, and then adds to its file.
TEST_F(AppendRace, AQuestionKeepsTheNextRunWaitingAndItBuildsOnTheAnswer) {
    bkwtest::WriteFileBytes(File, bkw::BuildSearchFile(TSearchFileKind::skShortList, {0}, Staffs));
    std::atomic<bool> asking{false};
    std::atomic<bool> otherStarted{false};
    std::string firstSaid;
    std::thread first([&] {
        try {
            Append(PlayersOfRun(1), [&](const std::string&) {
                asking = true;
                while (!otherStarted)
                    std::this_thread::yield();
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                return true;
            });
        } catch (const bkw::TFileError& error) {
            firstSaid = error.what();
        }
    });
    while (!asking)
        std::this_thread::yield();
    otherStarted = true;
    std::string secondSaid;
    try {
        EXPECT_EQ(Append(PlayersOfRun(2), Agree).Outcome, TAppendOutcome::Written);
    } catch (const bkw::TFileError& error) {
        secondSaid = error.what();
    }
    first.join();
    EXPECT_EQ(secondSaid, "");
    EXPECT_EQ(firstSaid, "");

    std::vector<std::int32_t> expected = {0};
    for (const int run : {1, 2})
        for (const std::int32_t player : PlayersOfRun(run))
            expected.push_back(player);
    EXPECT_EQ(EntriesOf(File), expected);
}

// --- The file changed by another program while the question is open ---------------------------

struct TChangeCase {
    const char* Label;
    std::function<void(const bkw::TcmStaffs&)> Change; // what the other program does
};

void PrintTo(const TChangeCase& c, std::ostream* out) {
    *out << c.Label;
}

class ChangedAtTheQuestion : public AppendRace,
                             public ::testing::WithParamInterface<TChangeCase> {};

TEST_P(ChangedAtTheQuestion, IsRefusedAndLeftAsTheOtherProgramLeftIt) {
    bkwtest::WriteFileBytes(File,
                            bkw::BuildSearchFile(TSearchFileKind::skShortList, {0, 1, 2}, Staffs));
    std::optional<std::vector<std::uint8_t>> after;
    std::optional<std::string> error;
    try {
        Append(PlayersOfRun(1), [&](const std::string&) {
            GetParam().Change(Staffs);
            if (fs::exists(File))
                after = bkwtest::ReadFileBytes(File);
            return true;
        });
    } catch (const bkw::TWriteError& refused) {
        error = refused.what();
    }
    EXPECT_EQ(error, "Cannot write file " + bkw::Quoted(File) +
                         ": another program changed it after it was read, so nothing was added.");
    if (after) {
        EXPECT_EQ(bkwtest::ReadFileBytes(File), *after);
    } else {
        EXPECT_FALSE(fs::exists(File));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedAtTheQuestion,
    ::testing::Values(
        TChangeCase{"ReplacedByAnotherSearch",
                    [](const bkw::TcmStaffs& staffs) {
                        bkwtest::WriteFileBytes(
                            "search/scouts.pls",
                            bkw::BuildSearchFile(TSearchFileKind::skShortList, {5, 6, 7}, staffs));
                    }},
        TChangeCase{"SameEntriesInAPlayerSearch",
                    [](const bkw::TcmStaffs& staffs) {
                        bkwtest::WriteFileBytes(
                            "search/scouts.pls",
                            bkw::BuildSearchFile(TSearchFileKind::skPlayerSearch, {0, 1, 2},
                                                 staffs));
                    }},
        TChangeCase{"SameEntriesAnotherClosingBlock",
                    [](const bkw::TcmStaffs& staffs) {
                        // As the game may save it: its own bytes after the entries.
                        std::vector<std::uint8_t> bytes =
                            bkw::BuildSearchFile(TSearchFileKind::skShortList, {0, 1, 2}, staffs);
                        bytes.back() ^= 0x01;
                        bkwtest::WriteFileBytes("search/scouts.pls", bytes);
                    }},
        TChangeCase{"OneMoreEntry",
                    [](const bkw::TcmStaffs& staffs) {
                        bkwtest::WriteFileBytes("search/scouts.pls",
                                                bkw::BuildSearchFile(TSearchFileKind::skShortList,
                                                                     {0, 1, 2, 3}, staffs));
                    }},
        TChangeCase{"Emptied",
                    [](const bkw::TcmStaffs& staffs) {
                        bkwtest::WriteFileBytes(
                            "search/scouts.pls",
                            bkw::BuildSearchFile(TSearchFileKind::skShortList, {}, staffs));
                    }},
        TChangeCase{"Removed", [](const bkw::TcmStaffs&) { fs::remove("search/scouts.pls"); }}),
    [](const auto& test) { return std::string(test.param.Label); });

#ifndef _WIN32
// A link to nothing at the name: no file was read, the question is the overwrite question, and a
// file that another program makes at the link's end meanwhile is not replaced.
TEST_F(AppendRace, FileMadeBehindALinkToNothingIsNotReplaced) {
    fs::create_symlink("missing.pls", File);
    const std::vector<std::uint8_t> other =
        bkw::BuildSearchFile(TSearchFileKind::skShortList, {5}, Staffs);
    std::vector<std::string> questions;
    std::optional<std::string> error;
    try {
        Append(PlayersOfRun(1), [&](const std::string& question) {
            questions.push_back(question);
            bkwtest::WriteFileBytes("search/missing.pls", other);
            return true;
        });
    } catch (const bkw::TWriteError& refused) {
        error = refused.what();
    }
    EXPECT_EQ(questions, std::vector<std::string>{"Brackwell scouts.pls exists. Overwrite?"});
    EXPECT_EQ(error, "Cannot write file " + bkw::Quoted(File) +
                         ": another program changed it after it was read, so nothing was added.");
    EXPECT_EQ(bkwtest::ReadFileBytes("search/missing.pls"), other);
}
#endif

} // namespace
