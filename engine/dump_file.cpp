// MFT dump files: writing one from a volume, and opening one for a scan.
#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dump_file.h"

#include "exception_text.h"
#include "le_bytes.h"
#include "mft_mapping.h"
#include "mft_record_query.h"
#include "ntfs_files.h"
#include "ntfs_layout.h"
#include "platform/byte_source.h"
#include "whole_read.h"

namespace dorvale {

namespace {

using ntfs::dump::kMarkerSize;
using ntfs::dump::kTrailerMarker;
using ntfs::dump::kTrailerSize;
// The largest single read from the volume; CopyMftToStream enlarges its buffer beyond this when
// one file record is bigger.
constexpr uint64_t kCopyPiece = 262144;

// Clearing the lowest set bit leaves zero only for a power of two: 4096 & 4095 is 0, 4098 & 4097
// is 4096. Zero would pass that test too, so `lo` must be above it.
bool IsPowerOfTwoIn(uint64_t v, uint64_t lo, uint64_t hi) {
    return v >= lo && v <= hi && (v & (v - 1)) == 0;
}

bool PlausibleGeometry(const TNTFS_VOLUME_DATA_BUFFER& g) {
    return IsPowerOfTwoIn(g.BytesPerSector, 256, 4096) &&
           IsPowerOfTwoIn(g.BytesPerFileRecordSegment, 256, 65536) &&
           IsPowerOfTwoIn(g.BytesPerCluster, 256, 1ULL << 31) && g.MftValidDataLength >= 0;
}

// Multiplying as a double keeps a large `done` from overflowing. The result is cut, not rounded:
// 999 of 1000 gives 99.
int32_t Percent(uint64_t done, uint64_t total) {
    return total == 0 ? 0 : static_cast<int32_t>(done * 100.0 / static_cast<double>(total));
}

// Record numbers as ranges ("20-22, 40"), the first few of them.
class TRecordRanges {
public:
    // Expects ascending numbers, since only the last range can grow: 20, 21, 22, 40 become 20-22
    // and 40. One range more than kShown is kept, as the sign that the list goes on; later ones
    // are only counted.
    void Add(uint64_t n) {
        ++FCount;
        if (!FRanges.empty() && FRanges.back().second + 1 == n)
            FRanges.back().second = n;
        else if (FRanges.size() <= kShown)
            FRanges.push_back({n, n});
    }
    uint64_t Count() const { return FCount; }
    std::string Text() const {
        std::string text;
        for (size_t i = 0; i < FRanges.size() && i < kShown; ++i) {
            const auto& [first, last] = FRanges[i];
            if (i > 0) text += ", ";
            text += std::to_string(first);
            if (last != first) text += "-" + std::to_string(last);
        }
        if (FRanges.size() > kShown) text += ", ...";
        return text;
    }

private:
    static constexpr size_t kShown = 5;
    std::vector<std::pair<uint64_t, uint64_t>> FRanges;
    uint64_t FCount = 0;
};

}  // namespace

// The marker opens the trailer, so it sits kTrailerSize bytes before the end. A file too short for
// a trailer gives false with `failure` untouched, which lets callers tell "no trailer" from "could
// not read".
bool EndsWithDumpTrailer(TByteSource& file, std::string& failure) {
    const uint64_t size = file.Size();
    uint8_t marker[kMarkerSize] = {};
    if (size < kTrailerSize || !ReadWhole(file, marker, kMarkerSize, size - kTrailerSize, failure))
        return false;
    return std::memcmp(marker, kTrailerMarker, kMarkerSize) == 0;
}

std::unique_ptr<TNTFS_FILES> TNTFS_FILES::CreateDump(std::unique_ptr<TByteSource> dump,
                                                     const std::string& source, std::string& error) {
    std::unique_ptr<TNTFS_FILES> s(new TNTFS_FILES(source));
    const uint64_t size = dump->Size();
    // These values serve a raw MFT copy, which carries no geometry: the whole file counts as MFT
    // data in 1024-byte records.
    s->FVolData = TNTFS_VOLUME_DATA_BUFFER{};
    s->FVolData.BytesPerFileRecordSegment = 1024;
    s->FVolData.BytesPerCluster = 4096;
    s->FVolData.BytesPerSector = 512;
    s->FVolData.MftValidDataLength = static_cast<int64_t>(size);
    s->FTraits.ApplyUpcaseFactor = true;
    std::string failure;
    if (EndsWithDumpTrailer(*dump, failure)) {
        uint8_t geometry[kVolumeDataSize];
        // The geometry is the last part of the trailer, so it is found from the end of the file. A
        // false result without a message is taken as a short read.
        if (!ReadWhole(*dump, geometry, kVolumeDataSize, size - kVolumeDataSize, failure)) {
            error = "Could not open " + source + ", Error: " +
                    (failure.empty() ? "the dump's volume data is cut short" : failure);
            return nullptr;
        }
        DecodeVolumeData(geometry, s->FVolData);
        if (!PlausibleGeometry(s->FVolData)) {
            error = "Could not open " + source + ", Error: the dump's volume data is invalid";
            return nullptr;
        }
        // The real cluster size is known, so allocations need no correction.
        s->FTraits.ApplyUpcaseFactor = false;
        s->FTraits.VolumeSerial = s->FVolData.VolumeSerialNumber;
    } else if (!failure.empty()) {
        // A trailer that could not be read is an error; going on would treat the file as a raw
        // copy with assumed geometry.
        error = "Could not open " + source + ", Error: " + failure;
        return nullptr;
    }
    s->FMFTFile = std::move(dump);
    return s;
}

bool TNTFS_FILES::SaveFileToStream(const TMFT_RECORD& mft, std::ostream& dest, std::string& error) {
    if (!FVolume) {
        error = "Only a volume can be dumped";
        return false;
    }
    // Anything thrown while copying, such as a failed buffer allocation, becomes an ordinary error
    // text for the caller.
    try {
        return CopyMftToStream(mft, dest, error);
    } catch (const std::exception& e) {
        error = ExceptionText(e);
        return false;
    }
}

bool TNTFS_FILES::CopyMftToStream(const TMFT_RECORD& mft, std::ostream& dest, std::string& error) {
    // No more can be copied than the volume holds, whatever record 0 claims.
    const uint64_t T = std::min(mft.FileSize, FVolume->Size());
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    const uint32_t C = FVolData.BytesPerCluster;
    auto report = [&](uint64_t done) {
        if (OnProgress && T > 0)
            OnProgress(Percent(done, T), static_cast<int64_t>(done), static_cast<int64_t>(T));
    };
    if (OnProgress) OnProgress(0, 0, static_cast<int64_t>(T));
    // The buffer also takes single records in the fallback below, so it must hold at least R
    // bytes.
    std::vector<uint8_t> piece(std::max<uint64_t>(kCopyPiece, R));
    uint64_t done = 0;
    uint64_t cluster = 0;
    while (done < T) {
        const auto at = ClusterToVolumeOffset(mft.DataRuns(), cluster, C);
        if (!at) {
            // The known runs do not cover this cluster. Only record 0 can go on, because its
            // contents are the records themselves and can be fetched by number.
            if (mft.RecNo != 0) break;
            TRecordRanges lost;
            // Resumes at the first record not yet copied: with 1048576 bytes done and 1024-byte
            // records, that is record 1024.
            for (uint64_t i = done / R; i < T / R; ++i) {
                const TFetch got = FRecordQuery ? FRecordQuery->Fetch(i, piece.data()) : TFetch::Unreadable;
                // With a count of zero the written record lists no update sequence values to put
                // back at its sector ends.
                if (got == TFetch::InUse) WriteU16(piece.data() + ntfs::record::kUsaCount, 0);
                // Zeros would read back as a free record: a record we could not read fails the dump.
                if (got == TFetch::Unreadable) lost.Add(i);
                dest.write(reinterpret_cast<const char*>(piece.data()), R);
                // The stream stays failed, so the check after the trailer still reports this.
                if (!dest) break;
                done += R;
                report(done);
            }
            // Tested after the loop, not at the first loss, so that the message can cover every
            // record that failed.
            if (lost.Count() > 0) {
                error = "Could not read " + std::to_string(lost.Count()) + " MFT record" +
                        (lost.Count() == 1 ? "" : "s") + ": " + lost.Text();
                return false;
            }
            break;
        }
        // The run's remaining bytes, cut at the end of the data: 3 clusters of 4096 with 10000
        // bytes to go copies 10000, not 12288.
        uint64_t m = std::min(at->Left * C, T - done);
        uint64_t offset = at->VolumeOffset;
        while (m > 0) {
            const size_t want = static_cast<size_t>(std::min(m, kCopyPiece));
            const size_t got = FVolume->ReadFully(piece.data(), want, offset);
            if (got != want) {
                error = "Could not read the volume at byte " + std::to_string(offset + got);
                return false;
            }
            dest.write(reinterpret_cast<const char*>(piece.data()), static_cast<std::streamsize>(got));
            if (!dest) {
                error = "Could not write the dump file";
                return false;
            }
            done += got;
            offset += got;
            m -= got;
            report(done);
        }
        cluster += at->Left;
    }
    // Must come before the encoding below, which writes FVolData into the trailer.
    if (FVolData.FreeClusters == 0) FVolData.FreeClusters = CountFreeClusters();
    uint8_t trailer[kTrailerSize];
    std::memcpy(trailer, kTrailerMarker, kMarkerSize);
    EncodeVolumeData(FVolData, trailer + kMarkerSize);
    dest.write(reinterpret_cast<const char*>(trailer), kTrailerSize);
    // Flushing brings out errors held back by buffering before success is returned.
    dest.flush();
    if (!dest) {
        error = "Could not write the dump file";
        return false;
    }
    // Sent directly because `report` stays silent when T is 0, and only once the trailer is
    // written.
    if (OnProgress) OnProgress(100, static_cast<int64_t>(T), static_cast<int64_t>(T));
    return true;
}

}  // namespace dorvale
