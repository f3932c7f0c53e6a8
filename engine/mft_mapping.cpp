/*
 * Positions in a stream become byte offsets on the volume by walking its data runs, whose offsets
 * are either absolute or relative to the run before. FindRun does the walk for both lookups, which
 * then add the distance inside the run. MergeRunPieces turns separate extents into one absolute
 * list that the same lookups accept. ParseBootSector stands apart and reads the volume's geometry,
 * checking sizes before it divides by them.
 */
#include "mft_mapping.h"

#include <algorithm>
#include <cstring>

#include "le_bytes.h"
#include "ntfs_layout.h"

namespace dorvale {

namespace {

struct TRunCursor {
    int64_t Lcn = 0;        // first cluster of the current run
    uint64_t VcnStart = 0;  // clusters before it
};

// Finds the run holding cluster v; false when v lies beyond the runs.
bool FindRun(const std::vector<TDATA_RUN>& runs, uint64_t v, TRunCursor& at, uint64_t& runLength) {
    // With relative runs of 8 clusters at +100 and 4 at -20, cluster 9 falls in the second: Lcn
    // 80, VcnStart 8.
    TRunCursor c;
    for (const TDATA_RUN& r : runs) {
        // Hostile offsets may overflow; wrap instead of invoking undefined behaviour.
        c.Lcn = r.IsOffset ? static_cast<int64_t>(static_cast<uint64_t>(c.Lcn) +
                                                  static_cast<uint64_t>(r.Offset))
                           : r.Offset;
        // The subtraction cannot wrap, as the sum VcnStart + RunLength could. An empty run never
        // matches.
        if (v >= c.VcnStart && v - c.VcnStart < r.RunLength) {
            at = c;
            runLength = r.RunLength;
            // A negative cluster marks an unmapped run: v lies within the runs but has no place on
            // the volume.
            return c.Lcn >= 0;
        }
        c.VcnStart += r.RunLength;
    }
    return false;
}

struct TPlacedRun {
    uint64_t Vcn = 0;
    uint64_t Length = 0;
    int64_t Lcn = 0;  // negative: unmapped
};

void PlaceRuns(const TRunPiece& piece, std::vector<TPlacedRun>& out) {
    uint64_t vcn = piece.LowestVcn;
    // Relative offsets start again from cluster 0 in each piece.
    int64_t lcn = 0;
    for (const TDATA_RUN& r : piece.Runs) {
        if (r.RunLength == 0) continue;
        // Past this point cluster numbers would wrap, so the rest of the piece is dropped.
        if (r.RunLength > UINT64_MAX - vcn) return;
        lcn = r.IsOffset ? static_cast<int64_t>(static_cast<uint64_t>(lcn) + static_cast<uint64_t>(r.Offset))
                         : r.Offset;
        // A relative offset of 0 marks a hole. It leaves lcn unchanged, so the next offset counts
        // from the last mapped run.
        const bool sparse = r.IsOffset && r.Offset == 0;
        out.push_back({vcn, r.RunLength, sparse || lcn < 0 ? -1 : lcn});
        vcn += r.RunLength;
    }
}

bool IsPowerOfTwo(uint64_t v) { return v != 0 && (v & (v - 1)) == 0; }

}  // namespace

std::optional<TMappedUnit> RecordToVolumeOffset(const std::vector<TDATA_RUN>& runs, uint64_t n,
                                                uint32_t R, uint32_t C) {
    if (R == 0 || C == 0) return std::nullopt;
    // With R 1024 and C 4096, record 6 starts at byte 6144: cluster v = 1, and w = 2048 bytes into
    // it.
    const uint64_t v = n * R / C;
    const uint64_t w = n * R - v * C;
    TRunCursor at;
    uint64_t runLength = 0;
    if (!FindRun(runs, v, at, runLength)) return std::nullopt;
    TMappedUnit m;
    m.VolumeOffset = static_cast<uint64_t>(at.Lcn) * C + (v - at.VcnStart) * C + w;
    // Rounded down, so Left is 0 when the run ends inside a record larger than a cluster.
    m.Left = ((at.VcnStart + runLength - v) * C - w) / R;
    return m;
}

std::optional<TMappedUnit> ClusterToVolumeOffset(const std::vector<TDATA_RUN>& runs, uint64_t v,
                                                 uint32_t C) {
    TRunCursor at;
    uint64_t runLength = 0;
    if (C == 0 || !FindRun(runs, v, at, runLength)) return std::nullopt;
    TMappedUnit m;
    m.VolumeOffset = static_cast<uint64_t>(at.Lcn) * C + (v - at.VcnStart) * C;
    m.Left = at.VcnStart + runLength - v;
    return m;
}

std::vector<TDATA_RUN> MergeRunPieces(const std::vector<TRunPiece>& pieces) {
    std::vector<TPlacedRun> placed;
    for (const TRunPiece& piece : pieces) PlaceRuns(piece, placed);
    // Stable, so of two runs at the same VCN the one from the earlier piece is kept.
    std::stable_sort(placed.begin(), placed.end(),
                     [](const TPlacedRun& a, const TPlacedRun& b) { return a.Vcn < b.Vcn; });
    std::vector<TDATA_RUN> runs;
    uint64_t end = 0;
    for (const TPlacedRun& p : placed) {
        if (p.Vcn < end) continue;
        // Runs of 4 clusters at VCN 0 and 2 at VCN 10 get an unmapped run of 6 between them,
        // keeping list position equal to VCN.
        if (p.Vcn > end) runs.push_back({p.Vcn - end, -1, false});
        runs.push_back({p.Length, p.Lcn, false});
        end = p.Vcn + p.Length;
    }
    return runs;
}

bool ParseBootSector(const uint8_t* b, size_t size, TNTFS_VOLUME_DATA_BUFFER& g) {
    namespace boot = ntfs::boot;
    if (size < boot::kSize || std::memcmp(b + boot::kOemId, "NTFS    ", boot::kOemIdSize) != 0) return false;
    // Later checks can still return false with some fields filled, so the geometry counts only
    // when the result is true.
    g = TNTFS_VOLUME_DATA_BUFFER{};
    g.BytesPerSector = ReadU16(b + boot::kBytesPerSector);
    const uint8_t spcCode = b[boot::kSectorsPerCluster];
    // Codes above 0x80 are powers of two; anything past 2^16 sectors is not a real volume.
    if (spcCode > 0x80 && 256 - spcCode > 16) return false;
    // Code 8 means 8 sectors; code 0xF4 is 244, giving 2^12 = 4096 sectors.
    const uint64_t sectorsPerCluster = spcCode > 0x80 ? (1ULL << (256 - spcCode)) : spcCode;
    if (!IsPowerOfTwo(g.BytesPerSector) || g.BytesPerSector < 256 || g.BytesPerSector > 4096 ||
        !IsPowerOfTwo(sectorsPerCluster) || sectorsPerCluster > (1u << 16))
        return false;
    const uint64_t cluster = g.BytesPerSector * sectorsPerCluster;
    if (cluster > (1ULL << 31)) return false;
    g.BytesPerCluster = static_cast<uint32_t>(cluster);
    g.NumberSectors = static_cast<int64_t>(ReadU64(b + boot::kTotalSectors));
    g.TotalClusters = g.NumberSectors / static_cast<int64_t>(sectorsPerCluster);
    g.MftStartLcn = static_cast<int64_t>(ReadU64(b + boot::kMftLcn));
    g.Mft2StartLcn = static_cast<int64_t>(ReadU64(b + boot::kMftMirrorLcn));
    // Read as signed: -10 means 2^10 = 1024 bytes, while a positive value counts clusters. Zero
    // gives a record size of 0, which the power-of-two test refuses.
    const int8_t perRecord = static_cast<int8_t>(b[boot::kClustersPerRecord]);
    uint64_t recordSize = 0;
    if (perRecord < 0) {
        if (-perRecord > 20) return false;
        recordSize = 1ULL << (-perRecord);
    } else {
        recordSize = static_cast<uint64_t>(perRecord) * cluster;
    }
    if (!IsPowerOfTwo(recordSize) || recordSize < 256 || recordSize > 65536) return false;
    g.BytesPerFileRecordSegment = static_cast<uint32_t>(recordSize);
    // This is 0 when a record is smaller than a cluster, as with 1024 and 4096 bytes.
    g.ClustersPerFileRecordSegment = static_cast<uint32_t>(recordSize / cluster);
    g.VolumeSerialNumber = static_cast<int64_t>(ReadU64(b + boot::kSerialNumber));
    return g.MftStartLcn >= 0 && g.TotalClusters > 0;
}

}  // namespace dorvale
