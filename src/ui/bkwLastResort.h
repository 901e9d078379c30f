// The window program's last resort, for an error that no handler took (one raised while the
// program's objects are made, or one that escapes where nothing may throw): one sentence and an
// exit status, never an abort.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace bkw::ui {

// The exit status of a run that such an error ended: 7, as for bkw-search.
constexpr int LastResortExitStatus = 7;

// The error's sentence: its own text, "Out of memory." when memory ran out, "Unknown error." for
// what is no standard exception or no error at all.
std::string LastResortSentence(const std::exception_ptr& error);

// Tells the player "bkw0001: <sentence>", on standard error and in ShowLastResortBox, and returns
// LastResortExitStatus.
int EndWithError(const std::exception_ptr& error) noexcept;

// From now on std::terminate, which an exception escaping where nothing may throw calls, ends the
// program through EndWithError with that exception instead of aborting it.
void InstallLastResort();

// On Windows, where a window program started from Explorer has no standard error to show, the
// text in a message box under the application's title; nothing elsewhere.
void ShowLastResortBox(std::string_view text) noexcept;

} // namespace bkw::ui
