// How a run of bkw-search ends: its outcomes and the exit status of each, the one sentence for
// memory that ran out in a step of the run, and the last resort for an exception that no step
// expects: one sentence and exit status ecUnexpected, never an abort.
#pragma once

#include "cli/bkwConsoleText.h"
#include "files/bkwFileError.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <iosfwd>
#include <new>
#include <string>

namespace bkw::cli {

enum class TRunOutcome {
    Written,
    Listed,
    Shown,
    NoneFound,
    NothingAdded, // --append: every match is in the file already
    LoadFailed,
    SearchFailed, // out of memory while searching or listing
    WriteFailed,
    OverwriteDeclined,
    ReadFailed,    // the search file to show or to add to could not be read
    NotAllFound,   // --show: an entry is in no staff record of the savegame
    UnknownNation, // --nation named no nation of the savegame, or began the names of several
    KindDiffers,   // --append: the file is of the other kind
};

// Exit statuses of the program.
enum TExitCode : int {
    ecSuccess = 0,
    ecNoneFound = 1,
    ecUsage = 2,
    ecLoadFailed = 3,
    ecWriteFailed = 4,
    ecReadFailed = 5,
    ecNotAllFound = 6,
    ecUnexpected = 7, // an exception that no step of the run expects
};

// Each exit status with the outcomes that end a run with it.
struct TExitStatusRow {
    TExitCode Code;
    std::initializer_list<TRunOutcome> Outcomes;
};
inline constexpr TExitStatusRow ExitStatuses[] = {
    {ecSuccess, {TRunOutcome::Written, TRunOutcome::Listed, TRunOutcome::Shown}},
    {ecNoneFound, {TRunOutcome::NoneFound, TRunOutcome::NothingAdded}},
    {ecUsage, {TRunOutcome::UnknownNation, TRunOutcome::KindDiffers}},
    {ecLoadFailed, {TRunOutcome::LoadFailed, TRunOutcome::SearchFailed}},
    {ecWriteFailed, {TRunOutcome::WriteFailed, TRunOutcome::OverwriteDeclined}},
    {ecReadFailed, {TRunOutcome::ReadFailed}},
    {ecNotAllFound, {TRunOutcome::NotAllFound}},
};

// The exit status of `outcome` in ExitStatuses.
constexpr int ExitCodeFor(TRunOutcome outcome) {
    for (const TExitStatusRow& row : ExitStatuses)
        if (std::find(row.Outcomes.begin(), row.Outcomes.end(), outcome) != row.Outcomes.end())
            return row.Code;
    return ecUnexpected;
}

// Runs `step`, a step of the run. When memory runs out in it, that is reported as "Out of memory
// for "<file>": <doing>." and the step gives `failed`.
template <typename TFailed, typename TStep>
auto WithMemoryFor(std::ostream& err, const std::filesystem::path& file, const std::string& doing,
                   TFailed failed, TStep&& step) -> decltype(step()) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        Report(err, MemoryError(file, doing).what());
        return failed;
    }
}

// Reports the exception being handled on `err`: "bkw-search: Out of memory.", "bkw-search:
// unexpected failure: <its text>" (shown as ShownText), or "bkw-search: unexpected failure." for
// what is no standard exception. Returns ecUnexpected.
int ReportUnexpected(std::ostream& err) noexcept;

// From now on std::terminate (an exception that escapes even RunProgram, or one thrown where none
// may be) writes "bkw-search: Out of memory." or "bkw-search: unexpected failure." to standard
// error without taking memory, and ends the program with ecUnexpected instead of aborting with a
// core.
void InstallLastResort();

} // namespace bkw::cli
