/*
 * Turns each byte into one UTF-16 unit, through the table for 0x80-0x9F and unchanged elsewhere,
 * then encodes the result as UTF-8.
 */
#include "savegame/bkwSaveGameText.h"

#include "files/bkwText.h"

namespace bkw {
namespace {

// Windows-1252 at 0x80-0x9F; the unassigned codes map to themselves.
constexpr char16_t Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 98-9F
};

} // namespace

std::string Utf8FromSaveGameText(std::string_view bytes) {
    std::u16string text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // miss the table.
        const auto code = static_cast<unsigned char>(byte);
        // Byte 0x8A takes entry 10, 0x0160 (Š); byte 0xE9 stays U+00E9.
        text += code >= 0x80 && code <= 0x9F ? Windows1252High[code - 0x80] : char16_t{code};
    }
    return files::Utf8FromUtf16(text);
}

} // namespace bkw
