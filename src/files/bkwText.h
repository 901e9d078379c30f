// Text between UTF-8 and UTF-16: the one conversion between the text the programs show and the
// names Windows stores. The paths made from it are in bkwFileCalls.h.
#pragma once

#include <string>
#include <string_view>

namespace bkw::files {

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// UTF-8 as UTF-16; a byte that does not belong to a well-formed sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

} // namespace bkw::files
