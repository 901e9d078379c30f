/*
 * Turns an exception that nothing else caught into one line on standard error and the status
 * ecUnexpected. ReportUnexpected does this through a stream while the program can still return;
 * EndOnTerminate, once InstallLastResort has set it, writes straight to the descriptor and ends
 * the process.
 */
#include "cli/bkwExitStatus.h"

#include "cli/bkwArguments.h"
#include "files/bkwProcess.h"

#include <cstdlib>
#include <exception>
#include <ostream>
#include <string_view>

namespace bkw::cli {
namespace {

// The sentence that needs no memory: memory that ran out, or any other failure.
std::string_view PlainSentence(const files::TEndingError& ending) {
    return ending.OutOfMemory ? ending.Sentence : "unexpected failure.";
}

[[noreturn]] void EndOnTerminate() {
    const files::TEndingError ending = files::EndingError(std::current_exception());
    for (const std::string_view part :
         {ProgramName, std::string_view(": "), PlainSentence(ending), std::string_view("\n")})
        (void)files::WriteToDescriptor(files::StandardError, part.data(), part.size());
    // _Exit runs no destructors or atexit handlers, so no further code of the program can throw on
    // the way out.
    std::_Exit(ecUnexpected);
}

} // namespace

int ReportUnexpected(std::ostream& err) noexcept {
    const std::exception_ptr active = std::current_exception();
    const files::TEndingError ending = files::EndingError(active);
    if (!ending.OutOfMemory && ending.Sentence != nullptr) {
        try {
            Report(err, std::string("unexpected failure: ") + ending.Sentence);
            return ecUnexpected;
        } catch (...) { // no memory left for the sentence
        }
    }
    // Reached when memory ran out, when the exception has no sentence, and when building the
    // longer message threw.
    err << ProgramName << ": " << PlainSentence(ending) << std::endl;
    return ecUnexpected;
}

void InstallLastResort() {
    std::set_terminate(&EndOnTerminate);
}

} // namespace bkw::cli
