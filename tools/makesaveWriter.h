// Writes a synthetic savegame: the header area with the format word and the three directory
// entries, then the nation, staff and player tables, each after a random gap.
#pragma once

#include "savegame/bkwCommon.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace bkw::makesave {

// Directory values written as given instead of the true ones.
struct TDirectoryOverride {
    std::optional<std::int32_t> DataOffset;
    std::optional<std::int32_t> DataSize;
};

struct TSaveSpec {
    std::filesystem::path Output;
    std::uint64_t Seed = 1;
    std::int32_t Nations = 0;
    std::int32_t Staff = 0;
    std::int32_t Players = 0;
    std::int32_t FormatWord = UncompressedFormat;
    std::optional<std::int64_t> TruncateTo; // the file ends after this many bytes
    TDirectoryOverride NationEntry;
    TDirectoryOverride StaffEntry;
    TDirectoryOverride PlayerEntry;
};

// Whether every table offset and size of such a file fits the directory's signed 32-bit values.
bool FitsDirectory(const TSaveSpec& spec);

// Writes the file with one buffered stream, record by record; raises std::runtime_error naming
// the file when it cannot be created or written.
void WriteSaveGame(const TSaveSpec& spec);

} // namespace bkw::makesave
