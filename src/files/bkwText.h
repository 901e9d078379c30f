// Text between UTF-8 and UTF-16: the one conversion between the text the programs show and the
// names Windows stores, and the one reading of UTF-8. The paths made from it are in bkwFileCalls.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace bkw::files {

struct TUtf8Sequence {
    char32_t Code;      // U+FFFD where Length is 0
    std::size_t Length; // bytes; 0 where no well-formed sequence starts
};

// The well-formed UTF-8 sequence at the start of `text`, which is not empty: overlong forms,
// surrogates and values past U+10FFFF are none, nor is a sequence cut short.
TUtf8Sequence DecodeUtf8(std::string_view text);

// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromUtf16(std::u16string_view text);

// UTF-8 as UTF-16; a byte that does not belong to a well-formed sequence becomes U+FFFD.
std::u16string Utf16FromUtf8(std::string_view text);

} // namespace bkw::files
