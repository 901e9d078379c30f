#include "ui/bkwLastResort.h"

namespace bkw::ui {

// Standard error is where a program started from a terminal says what ended it.
void ShowLastResortBox(const std::string&) noexcept {}

} // namespace bkw::ui
