// Fuzzes the limit parser against a plain reference of its rule: leading spaces, an optional
// sign, decimal digits to the end, a value in the signed 32-bit range; anything else falls back.
#include "matching/bkwSearch.h"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

namespace {

bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

std::optional<std::int32_t> ReferenceLimit(std::string_view text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(start);
    const bool negative = text.front() == '-';
    if (text.front() == '+' || text.front() == '-')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    for (char c : text)
        if (!IsDecimalDigit(c))
            return std::nullopt;

    // Ten significant digits at most fit a 64-bit value; more are out of range anyway.
    const std::size_t significant = text.find_first_not_of('0');
    if (significant == std::string_view::npos)
        return 0;
    text.remove_prefix(significant);
    if (text.size() > 10)
        return std::nullopt;
    std::int64_t magnitude = 0;
    std::from_chars(text.data(), text.data() + text.size(), magnitude);
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

void CheckAgainstReference(std::string_view text, std::int32_t fallback) {
    const std::int32_t expected = ReferenceLimit(text).value_or(fallback);
    const std::int32_t actual = bkw::ParseLimit(text, fallback);
    if (actual != expected) {
        std::fprintf(stderr, "ParseLimit(\"%.*s\", %d) = %d, expected %d\n",
                     static_cast<int>(text.size()), text.data(), fallback, actual, expected);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Two fallbacks: a parser that wrongly falls back cannot hide behind a value it equals.
    CheckAgainstReference(text, std::numeric_limits<std::int32_t>::min());
    CheckAgainstReference(text, std::numeric_limits<std::int32_t>::max());
    return 0;
}
