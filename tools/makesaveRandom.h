// A small, fully specified pseudo-random generator (SplitMix64), so that a seed gives the same
// bytes with every compiler and standard library.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bkw::makesave {

class TRandom {
public:
    explicit TRandom(std::uint64_t seed) : FState(seed) {}

    // An independent generator for one part of the file, so that changing one table's size
    // leaves the other tables' bytes as they were.
    static TRandom ForStream(std::uint64_t seed, std::uint64_t stream) {
        return TRandom(Mix(seed ^ Mix(stream + Increment)));
    }

    std::uint64_t Next() {
        FState += Increment;
        return Mix(FState);
    }

    // Uniform in [0, bound), without modulo bias; bound must be positive.
    std::uint64_t Below(std::uint64_t bound) {
        const std::uint64_t rejectBelow = (0 - bound) % bound;
        std::uint64_t value = Next();
        while (value < rejectBelow)
            value = Next();
        return value % bound;
    }

    // Uniform in [low, high].
    std::int64_t Between(std::int64_t low, std::int64_t high) {
        return low + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(high - low) + 1));
    }

    // True with a probability of perMille / 1000.
    bool Chance(int perMille) { return Below(PerMille) < static_cast<std::uint64_t>(perMille); }

    std::uint8_t Byte() { return static_cast<std::uint8_t>(Next()); }

    std::uint32_t Word32() { return static_cast<std::uint32_t>(Next() >> 32); }

    void Fill(std::uint8_t* out, std::size_t count) {
        while (count > 0) {
            std::uint64_t value = Next();
            for (int i = 0; i < 8 && count > 0; ++i, --count) {
                *out++ = static_cast<std::uint8_t>(value);
                value >>= 8;
            }
        }
    }

private:
    static constexpr std::uint64_t Increment = 0x9E3779B97F4A7C15u;
    static constexpr std::uint64_t PerMille = 1000;

    static std::uint64_t Mix(std::uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    std::uint64_t FState;
};

} // namespace bkw::makesave
