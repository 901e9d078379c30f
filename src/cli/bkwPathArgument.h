// Paths from command-line text: the one place where bkw-search turns an argument into a path.
#pragma once

#include <filesystem>
#include <string>

namespace bkw::cli {

// The path an argument names. On Windows the text is UTF-8 (a sequence that is not becomes
// U+FFFD); elsewhere its bytes are the path's bytes, unchanged.
std::filesystem::path PathFromArgument(const std::string& text);

} // namespace bkw::cli
