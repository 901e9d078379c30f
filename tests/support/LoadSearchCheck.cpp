/*
 * Runs one block of bytes through loading, searching and writing, and raises TInvariantError at
 * the first result that breaks a rule. The bytes serve twice: from the front as the savegame on
 * disk, from the end as the source of the search criteria. Loading fills the nation and staff
 * tables, the search turns them into a list of staff positions, and the writer saves that list;
 * each result is checked before the next step uses it. Read errors, range errors and refused
 * formats are expected endings and come back as an outcome.
 */
#include "LoadSearchCheck.h"

#include "matching/bkwSearch.h"
#include "savegame/bkwLoad.h"
#include "searchfile/bkwSearchFile.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace bkwtest {
namespace {

namespace fs = std::filesystem;

void Check(bool condition, const char* what) {
    if (!condition)
        throw TInvariantError(std::string("check failed: ") + what);
}

// Takes small values from the end of the input backwards; zero once the input is used up. Read
// from the end, a valid savegame stays valid while its last record steers the search.
class TTailReader {
public:
    TTailReader(const std::uint8_t* data, std::size_t size) : FData(data), FLeft(size) {}
    std::uint8_t Byte() { return FLeft == 0 ? 0 : FData[--FLeft]; }
    std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }
    // Both ends are included, and high must not be below low. InRange(-2, 30) has 33 outcomes: the
    // word 35 leaves 2 and gives 0. A used-up input gives low.
    int InRange(int low, int high) { return low + Word() % (high - low + 1); }

private:
    const std::uint8_t* FData;
    std::size_t FLeft;
};

struct TTailInput {
    bkw::TSearchCriteria Criteria;
    bool ShortList = false;
};

// Takes 16 bytes from the tail: two for the flags, four for the roles, two for the nation and
// eight for the four limits. The order of the reads is part of what an input means, so moving one
// changes what a kept input tests.
TTailInput InputFromTail(const std::uint8_t* data, std::size_t size) {
    TTailReader tail(data, size);
    const std::uint16_t flags = tail.Word();
    const auto flag = [flags](int bit) { return ((flags >> bit) & 1) != 0; };
    // Bit 9 puts a space before all four limit texts, so the search also meets numbers that are
    // not bare digits.
    const std::string pad = flag(9) ? " " : "";
    const auto limit = [&tail, &pad](int low, int high) {
        return pad + std::to_string(tail.InRange(low, high));
    };

    TTailInput input;
    bkw::TSearchCriteria& c = input.Criteria;
    c.UseAgeAbove = flag(0);
    c.UseAgeBelow = flag(1);
    c.FreeTransfer = flag(2);
    c.CheckNation = flag(3);
    c.AllowSecondNation = flag(4);
    c.EUNation = flag(5);
    c.UseAbility = flag(6);
    c.UsePotential = flag(7);
    input.ShortList = flag(8);
    // A role is wanted only when its bit is set in both words, about one time in four on random
    // bytes. The words 0110 and 0011 in binary leave role 1 alone.
    const std::uint16_t roles = tail.Word() & tail.Word();
    for (std::size_t role = 0; role < bkw::RoleCount; ++role)
        c.Positions[static_cast<std::size_t>(role)] = ((roles >> role) & 1) != 0;
    c.SelectedNation = tail.InRange(-2, 30);
    c.AgeAboveText = limit(-5, 100);
    c.AgeBelowText = limit(-5, 100);
    c.AbilityText = limit(-1, 300);
    c.PotentialText = limit(-1, 300);
    return input;
}

void WriteSaveGame(const std::uint8_t* data, std::size_t size) {
    std::ofstream out(CheckSaveGameName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Closing flushes the buffer and sets the fail state if that goes wrong, so the check has to
    // follow it. The loader then also finds the whole file.
    out.close();
    Check(static_cast<bool>(out), "the savegame can be written");
}

void CheckLoadedTables(const bkw::TLoadResult& result, const bkw::TcmNations& nations,
                       const bkw::TcmStaffs& staffs, const std::vector<std::string>& stages) {
    Check(stages ==
              std::vector<std::string>{bkw::StageNations, bkw::StageStaff, bkw::StageInitializing},
          "a complete load reports the three stages in order");
    // The counts are fields of their own beside the lists, so a load has to keep the two in step.
    Check(nations.Count == static_cast<std::int32_t>(nations.Items.size()), "nation count");
    Check(staffs.StaffCount == static_cast<std::int32_t>(staffs.StaffItems.size()), "staff count");
    Check(staffs.PlayerCount == static_cast<std::int32_t>(staffs.PlayerItems.size()),
          "player count");
    Check(result.NationNames.size() == nations.Items.size(), "one name per nation");
    for (const std::string& name : result.NationNames)
        Check(name.size() <= bkw::TNationRecord::NameLength, "names hold at most 26 bytes");
}

void CheckMatches(const bkw::TFoundStaff& found, const bkw::TcmStaffs& staffs) {
    for (std::size_t i = 0; i < found.size(); ++i) {
        Check(found[i] >= 0 && static_cast<std::size_t>(found[i]) < staffs.StaffItems.size(),
              "matches are staff positions");
        // Comparing neighbours is enough, since a strictly ascending list cannot repeat a value
        // anywhere: 1, 4, 4 fails at its third entry.
        Check(i == 0 || found[i - 1] < found[i], "matches ascend without repeats");
        Check(staffs.StaffItems[static_cast<std::size_t>(found[i])].PlayerIndex() >= 0,
              "only players match");
    }
}

void WriteAndCheckSearchFile(bool shortList, const bkw::TFoundStaff& found,
                             const bkw::TcmStaffs& staffs) {
    int informed = 0;
    bkw::TSearchFilePrompts prompts;
    // Agreeing to every question lets a search file left by an earlier run in the same directory
    // be replaced.
    prompts.Confirm = [](const std::string&) { return true; };
    prompts.Inform = [&informed](const std::string&) { ++informed; };
    const auto kind =
        shortList ? bkw::TSearchFileKind::skShortList : bkw::TSearchFileKind::skPlayerSearch;
    Check(bkw::WriteSearchFile(kind, CheckSearchFileName, found, staffs, prompts),
          "an accepted overwrite writes the file");
    Check(informed == 1, "one success message");
    Check(fs::file_size(bkw::SearchFilePath(CheckSearchFileName)) ==
              bkw::SearchFileSize(found.size()),
          "the file holds every match");
}

} // namespace

TLoadCheckResult CheckLoadSearchWrite(const std::uint8_t* data, std::size_t size) {
    WriteSaveGame(data, size);
    const TTailInput input = InputFromTail(data, size);

    bkw::TcmNations nations;
    bkw::TcmStaffs staffs;
    std::vector<std::string> stages;
    bkw::TLoadResult result;
    // Only TFileError counts as an ordinary ending; other exceptions leave the function and reach
    // the caller.
    try {
        result = bkw::LoadSaveGame(
            CheckSaveGameName, [&stages](const std::string& stage) { stages.push_back(stage); },
            nations, staffs);
    } catch (const bkw::TFileError& error) {
        // The tables were empty before the call, so unchanged means still empty.
        Check(nations.Items.empty() && staffs.StaffItems.empty() && staffs.PlayerItems.empty(),
              "a failed load leaves the tables as they were");
        Check(size >= 4 || stages.empty(), "a file without a format word fails before the stages");
        Check(error.what()[0] != '\0', "errors carry a message");
        // The file was written just before, so a TFileError that is neither a range nor a read
        // error breaks the rule checked next.
        const bool rangeError = dynamic_cast<const bkw::TRangeError*>(&error) != nullptr;
        Check(rangeError || dynamic_cast<const bkw::TReadError*>(&error) != nullptr,
              "an existing, readable file fails only with a read or range error");
        return {rangeError ? TLoadCheckOutcome::RangeError : TLoadCheckOutcome::ReadError,
                error.what(), 0};
    }
    // This has to come before the format word is taken from the first four bytes of data.
    Check(size >= 4, "a file shorter than the format word does not load");
    if (bkw::LoadI32(data) != bkw::UncompressedFormat) {
        Check(result.Outcome == bkw::TLoadOutcome::loCompressed, "format word other than 3");
        Check(stages.empty() && nations.Items.empty(), "a refused file loads nothing");
        return {TLoadCheckOutcome::Compressed, {}, 0};
    }
    Check(result.Outcome == bkw::TLoadOutcome::loLoaded, "format word 3 loads");
    CheckLoadedTables(result, nations, staffs, stages);

    bkw::TFoundStaff found;
    const bool any = bkw::CollectMatches(input.Criteria, nations, staffs, found);
    Check(any == !found.empty(), "the result flag says whether anything matched");
    CheckMatches(found, staffs);
    // A search without matches writes no file and ends with a count of 0.
    if (any)
        WriteAndCheckSearchFile(input.ShortList, found, staffs);
    return {TLoadCheckOutcome::Loaded, {}, found.size()};
}

} // namespace bkwtest
