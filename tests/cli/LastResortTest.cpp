// The last resort of bkw-search: an exception that escapes everything, or one thrown where none
// may be, ends the program with one sentence and exit status 7, not with an abort and a core.
#include "ChildExit.h"
#include "cli/bkwSearchCommand.h"

#include <gtest/gtest.h>

#include <exception>
#include <new>
#include <stdexcept>

namespace {

// What a noexcept function does with an exception: std::terminate.
void ThrowWhereNoneMay(const std::exception_ptr& error) noexcept {
    std::rethrow_exception(error);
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
