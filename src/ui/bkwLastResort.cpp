#include "ui/bkwLastResort.h"

#include "files/bkwProcess.h"

#include <cstdlib>
#include <string_view>

namespace bkw::ui {

namespace {

// Takes no memory: where none is left, an allocation here would call std::terminate, and so this
// last resort again, until the stack runs out.
void ShowLastResortText(std::string_view text) noexcept {
    (void)files::WriteToDescriptor(files::StandardError, text.data(), text.size());
    (void)files::WriteToDescriptor(files::StandardError, "\n", 1);
    ShowLastResortBox(text);
}

} // namespace

std::string LastResortSentence(const std::exception_ptr& error) {
    const char* sentence = files::EndingError(error).Sentence;
    return sentence != nullptr ? sentence : "Unknown error.";
}

int EndWithError(const std::exception_ptr& error) noexcept {
    try {
        ShowLastResortText("bkw0001: " + LastResortSentence(error));
    } catch (...) { // no memory left for the sentence
        ShowLastResortText("bkw0001: Out of memory.");
    }
    return LastResortExitStatus;
}

void InstallLastResort() {
    std::set_terminate([] { std::_Exit(EndWithError(std::current_exception())); });
}

} // namespace bkw::ui
