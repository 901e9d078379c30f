#include "files/bkwNewFile.h"

#include <atomic>
#include <chrono>
#include <cinttypes>
#include <exception>
#include <random>
#include <string>
#include <type_traits>

namespace bkw::files {
namespace {

constexpr std::string_view TemporaryPrefix = ".bkw-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::size_t TemporaryDigits = 16;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

} // namespace

std::filesystem::path FolderOf(const std::filesystem::path& file) {
    return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::filesystem::path TemporaryName() {
    // The clock and a counter keep names apart should the system's random source repeat itself.
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t bits =
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
        (counter.fetch_add(1) * 0x9E3779B97F4A7C15u);
    try {
        std::random_device random;
        bits ^= (std::uint64_t{random()} << 32) ^ random();
    } catch (const std::exception&) {
        // No random source here: the clock and the counter alone, and an exclusive creation.
    }
    char digits[TemporaryDigits + 1];
    // 16 digits and the zero always fit: nothing to check.
    (void)std::snprintf(digits, sizeof digits, "%016" PRIx64, bits);
    return std::string(TemporaryPrefix) + digits + std::string(TemporarySuffix);
}

bool IsTemporaryName(const std::filesystem::path& name) {
    // Compared unit by unit in the system's own form: the name may hold any character.
    const auto& text = name.native();
    const std::size_t digitsEnd = TemporaryPrefix.size() + TemporaryDigits;
    if (text.size() != digitsEnd + TemporarySuffix.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        using TUnit = std::make_unsigned_t<std::filesystem::path::value_type>;
        const auto unit = static_cast<std::uint32_t>(static_cast<TUnit>(text[i]));
        const auto ascii = [](char c) { return static_cast<std::uint32_t>(c); };
        const bool fits = i < TemporaryPrefix.size() ? unit == ascii(TemporaryPrefix[i])
                          : i < digitsEnd ? unit < 0x80 && IsHexDigit(static_cast<char>(unit))
                                          : unit == ascii(TemporarySuffix[i - digitsEnd]);
        if (!fits)
            return false;
    }
    return true;
}

void RemoveStaleTemporaries(const std::filesystem::path& folder) noexcept {
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    for (const auto end = std::filesystem::directory_iterator(); !error && entries != end;
         entries.increment(error)) {
        if (IsTemporaryName(entries->path().filename()))
            RemoveIfStale(entries->path());
    }
}

} // namespace bkw::files
