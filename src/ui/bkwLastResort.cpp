#include "ui/bkwLastResort.h"

#include "files/bkwProcess.h"

#include <cstdlib>

namespace bkw::ui {

namespace {

void ShowLastResortText(const std::string& text) noexcept {
    const std::string line = text + "\n";
    (void)files::WriteToDescriptor(files::StandardError, line.data(), line.size());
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
