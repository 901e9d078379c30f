// The last resort of bkw-search: an exception that no step of the run expects is one sentence
// and exit status 7; one that escapes everything, or is thrown where none may be, ends the
// program so, not with an abort and a core.
#include "ChildExit.h"
#include "cli/bkwSearchCommand.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <sstream>
#include <stdexcept>

namespace {

// What a noexcept function does with an exception: std::terminate.
void ThrowWhereNoneMay(const std::exception_ptr& error) noexcept {
    std::rethrow_exception(error);
}

// The run's own handler, on the run's standard error.
TEST(LastResort, TheRunsHandlerSaysWhatEndedTheRun) {
    const struct {
        std::exception_ptr Error;
        const char* Printed;
    } cases[] = {
        {std::make_exception_ptr(std::bad_alloc()), "bkw-search: Out of memory.\n"},
        {std::make_exception_ptr(std::runtime_error("no \x1b[2Jroom")),
         "bkw-search: unexpected failure: no \\x1b[2Jroom\n"},
        {std::make_exception_ptr(42), "bkw-search: unexpected failure.\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream err;
        try {
            std::rethrow_exception(c.Error);
        } catch (...) {
            EXPECT_EQ(bkw::cli::ReportUnexpected(err), bkw::cli::ecUnexpected);
        }
        EXPECT_EQ(err.str(), c.Printed);
    }
}

TEST(LastResort, OutOfMemoryIsASentence) {
    BKW_EXPECT_EXIT(
        {
            bkw::cli::InstallLastResort();
            ThrowWhereNoneMay(std::make_exception_ptr(std::bad_alloc()));
        },
        ::testing::ExitedWithCode(bkw::cli::ecUnexpected), "^bkw-search: Out of memory\\.\n$");
}

TEST(LastResort, AnyOtherExceptionIsASentence) {
    BKW_EXPECT_EXIT(
        {
            bkw::cli::InstallLastResort();
            ThrowWhereNoneMay(std::make_exception_ptr(std::logic_error("x")));
        },
        ::testing::ExitedWithCode(bkw::cli::ecUnexpected), "^bkw-search: unexpected failure\\.\n$");
}

TEST(LastResort, TerminateWithoutAnExceptionIsASentence) {
    BKW_EXPECT_EXIT(
        {
            bkw::cli::InstallLastResort();
            std::terminate();
        },
        ::testing::ExitedWithCode(bkw::cli::ecUnexpected), "^bkw-search: unexpected failure\\.\n$");
}

} // namespace
