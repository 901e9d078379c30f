/*
 * Plans where the three tables go, then writes header, gaps and records in one forward pass. The
 * plan is made first because the header, at the front of the file, must already hold each table's
 * offset and size. The later writes must follow the same order and gap lengths, or the directory
 * would not match the data. Truncation is handled in the output class alone, so the layout and
 * header are the same for a shortened file.
 */
#include "makesaveWriter.h"

#include "makesaveRandom.h"
#include "makesaveRecords.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace bkw::makesave {
namespace {

// The header area ends with the last directory entry, that of the player table.
constexpr std::int64_t HeaderEnd = TcmStaffs::PlayerEntryOffset + DirectoryEntrySize;
// HeaderEnd relies on the player entry being last. In another order the header buffer could end
// before an entry that StoreEntry writes.
static_assert(TcmNations::EntryOffset < TcmStaffs::StaffEntryOffset &&
              TcmStaffs::StaffEntryOffset < TcmStaffs::PlayerEntryOffset);

// FitsDirectory reserves this much for each of the three gaps.
constexpr std::int64_t LargestGap = 4096;
constexpr int NoGapPerMille = 300;
constexpr std::size_t OutputBufferSize = 1 << 20;

// Each part of the file draws from its own generator.
enum TStream : std::uint64_t {
    // These values select the generator streams, so renumbering them changes the output for a
    // given seed.
    stHeader,
    stLayout,
    stGaps,
    stNations,
    stStaff,
    stPairing,
    stPlayers
};

struct TTablePlace {
    std::int64_t Gap = 0; // random bytes in front of the table
    std::int64_t DataOffset = 0;
    std::int64_t DataSize = 0;
};

struct TLayout {
    TTablePlace Nations;
    TTablePlace Staff;
    TTablePlace Players;
};

std::int64_t TableSize(std::int32_t count, std::int32_t recordSize) {
    // Widening before the multiplication matters: 3,000,000 records of 1,000 bytes would overflow
    // a 32-bit product.
    return static_cast<std::int64_t>(count) * recordSize;
}

TTablePlace PlaceAfter(std::int64_t end, std::int64_t dataSize, TRandom& random) {
    TTablePlace place;
    // About 300 tables in 1000 follow directly; the others get 1 to 4096 bytes in front.
    place.Gap = random.Chance(NoGapPerMille) ? 0 : random.Between(1, LargestGap);
    place.DataOffset = end + place.Gap;
    place.DataSize = dataSize;
    return place;
}

// Each table starts from the end of the previous one, so the calls must stay in file order.
TLayout PlanLayout(const TSaveSpec& spec) {
    TRandom random = TRandom::ForStream(spec.Seed, stLayout);
    TLayout layout;
    layout.Nations = PlaceAfter(HeaderEnd, TableSize(spec.Nations, TcmNations::RecordSize), random);
    layout.Staff = PlaceAfter(layout.Nations.DataOffset + layout.Nations.DataSize,
                              TableSize(spec.Staff, TcmStaffs::StaffRecordSize), random);
    layout.Players = PlaceAfter(layout.Staff.DataOffset + layout.Staff.DataSize,
                                TableSize(spec.Players, TcmStaffs::PlayerRecordSize), random);
    return layout;
}

void StoreEntry(std::vector<std::uint8_t>& header, std::int32_t entryOffset,
                const TTablePlace& place, const TDirectoryOverride& override) {
    std::uint8_t* entry = &header[static_cast<std::size_t>(entryOffset)];
    // An override changes only the directory value, not where the table is written. The narrowing
    // casts keep the true values only for a spec that FitsDirectory accepts.
    StoreI32(entry, override.DataOffset.value_or(static_cast<std::int32_t>(place.DataOffset)));
    StoreI32(entry + 4, override.DataSize.value_or(static_cast<std::int32_t>(place.DataSize)));
}

std::vector<std::uint8_t> BuildHeader(const TSaveSpec& spec, const TLayout& layout) {
    std::vector<std::uint8_t> header(static_cast<std::size_t>(HeaderEnd));
    TRandom random = TRandom::ForStream(spec.Seed, stHeader);
    // Fills the whole area before the format word and entries are stored over it.
    random.Fill(header.data(), header.size());
    StoreI32(&header[FormatWordOffset], spec.FormatWord);
    StoreEntry(header, TcmNations::EntryOffset, layout.Nations, spec.NationEntry);
    StoreEntry(header, TcmStaffs::StaffEntryOffset, layout.Staff, spec.StaffEntry);
    StoreEntry(header, TcmStaffs::PlayerEntryOffset, layout.Players, spec.PlayerEntry);
    return header;
}

std::runtime_error FileError(const std::filesystem::path& path, const std::string& doing) {
    // Reads errno before the path and message strings are built, since that work could change it.
    const std::string reason = std::generic_category().message(errno);
    return std::runtime_error("cannot " + doing + " \"" + path.string() + "\": " + reason);
}

// One buffered output stream that drops every byte past the truncation point.
class TOutputFile {
public:
    TOutputFile(const std::filesystem::path& path, std::int64_t limit)
        : FPath(path), FLimit(limit), FBuffer(OutputBufferSize) {
        // Cleared so that a failure which sets no code does not report an older one.
        errno = 0;
        FFile = std::fopen(path.string().c_str(), "wb");
        if (FFile == nullptr)
            throw FileError(path, "create");
        // The buffer must be set before any other operation on the stream and must outlive it.
        // FBuffer is a member, so it still exists when the destructor body closes the file.
        std::setvbuf(FFile, FBuffer.data(), _IOFBF, FBuffer.size());
    }
    // Closes the file when an exception skips Close; an error here goes unreported.
    ~TOutputFile() {
        if (FFile != nullptr)
            std::fclose(FFile);
    }
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    bool Full() const { return FWritten >= FLimit; }

    void Write(const std::uint8_t* data, std::size_t count) {
        // With a limit of 10 and 8 bytes written, a 5-byte write keeps 2. A negative limit counts
        // as no room at all.
        const auto room = static_cast<std::size_t>(std::max<std::int64_t>(FLimit - FWritten, 0));
        const std::size_t kept = std::min(count, room);
        if (kept > 0 && std::fwrite(data, 1, kept, FFile) != kept)
            throw FileError(FPath, "write");
        // Counts only the bytes kept, so FWritten stops at the limit and Full stays true from then
        // on.
        FWritten += static_cast<std::int64_t>(kept);
    }

    void WriteRandom(TRandom& random, std::int64_t count) {
        std::uint8_t chunk[4096];
        while (count > 0 && !Full()) {
            // Works in chunks to avoid a buffer as large as the gap: 10000 bytes go out as 4096,
            // 4096 and 1808.
            const auto size = static_cast<std::size_t>(std::min<std::int64_t>(count, sizeof chunk));
            random.Fill(chunk, size);
            Write(chunk, size);
            count -= static_cast<std::int64_t>(size);
        }
    }

    void Close() {
        // Clears the member first, because fclose ends the stream even when it fails and the
        // destructor must not close it again.
        std::FILE* file = FFile;
        FFile = nullptr;
        // Buffered bytes may reach the disk only now, so a write error can first show up here.
        if (std::fclose(file) != 0)
            throw FileError(FPath, "write");
    }

private:
    std::filesystem::path FPath;
    std::int64_t FLimit;
    std::vector<char> FBuffer;
    std::FILE* FFile = nullptr;
    std::int64_t FWritten = 0;
};

// Writes `count` records made by `make(position)`, stopping early once the file is full.
template <typename TMake> void WriteTable(TOutputFile& out, std::int32_t count, TMake make) {
    // Makes records in ascending position without gaps, as the staff maker's selection needs. Full
    // is tested before each record, but Write may still cut the last one short.
    for (std::int32_t position = 0; position < count && !out.Full(); ++position) {
        const auto record = make(position);
        out.Write(record.Bytes.data(), record.Bytes.size());
    }
}

} // namespace

bool FitsDirectory(const TSaveSpec& spec) {
    // Assumes the largest gap three times, 12288 bytes in all, so the answer does not depend on
    // the seed. If the end of the last table fits, every offset and size before it fits too.
    const std::int64_t worstEnd = HeaderEnd + 3 * LargestGap +
                                  TableSize(spec.Nations, TcmNations::RecordSize) +
                                  TableSize(spec.Staff, TcmStaffs::StaffRecordSize) +
                                  TableSize(spec.Players, TcmStaffs::PlayerRecordSize);
    return worstEnd <= std::numeric_limits<std::int32_t>::max();
}

void WriteSaveGame(const TSaveSpec& spec) {
    const TLayout layout = PlanLayout(spec);
    // Without a truncation point the limit is the largest 64-bit value.
    TOutputFile out(spec.Output,
                    spec.TruncateTo.value_or(std::numeric_limits<std::int64_t>::max()));
    const std::vector<std::uint8_t> header = BuildHeader(spec, layout);
    out.Write(header.data(), header.size());

    TRandom gaps = TRandom::ForStream(spec.Seed, stGaps);
    TNationMaker nations(TRandom::ForStream(spec.Seed, stNations), spec.Nations);
    TStaffMaker staff(TRandom::ForStream(spec.Seed, stStaff),
                      TRandom::ForStream(spec.Seed, stPairing), spec.Nations, spec.Staff,
                      spec.Players);
    TPlayerMaker players(TRandom::ForStream(spec.Seed, stPlayers));

    // Each gap takes its length from the layout and its content from the gaps stream, so the two
    // draws do not affect each other.
    out.WriteRandom(gaps, layout.Nations.Gap);
    WriteTable(out, spec.Nations, [&](std::int32_t position) { return nations.Make(position); });
    out.WriteRandom(gaps, layout.Staff.Gap);
    WriteTable(out, spec.Staff, [&](std::int32_t position) { return staff.Make(position); });
    out.WriteRandom(gaps, layout.Players.Gap);
    WriteTable(out, spec.Players, [&](std::int32_t) { return players.Make(); });
    // Closing explicitly lets a failed final flush raise an error, which the destructor would
    // swallow.
    out.Close();
}

} // namespace bkw::makesave
