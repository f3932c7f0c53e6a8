/*
 * Turns volume geometry into a trailer of fixed size: the marker first, then each field at its own
 * offset from the layout constants, so that the padding and member order of the struct do not
 * reach the bytes.
 */
#include "dump_trailer.h"

#include <cstring>

#include "le_bytes.h"
#include "ntfs_layout.h"

namespace dorvale::kit {

std::vector<uint8_t> EncodeTrailer(const TNTFS_VOLUME_DATA_BUFFER& g) {
    namespace vd = ntfs::volume_data;
    // Zeroed first, so any byte that no field covers has a fixed value and equal geometry gives
    // equal trailers.
    std::vector<uint8_t> t(ntfs::dump::kTrailerSize, 0);
    std::memcpy(t.data(), ntfs::dump::kTrailerMarker, ntfs::dump::kMarkerSize);
    // The volume_data offsets count from the end of the marker, not from the start of the trailer.
    uint8_t* b = t.data() + ntfs::dump::kMarkerSize;
    WriteU64(b + vd::kVolumeSerialNumber, static_cast<uint64_t>(g.VolumeSerialNumber));
    WriteU64(b + vd::kNumberSectors, static_cast<uint64_t>(g.NumberSectors));
    WriteU64(b + vd::kTotalClusters, static_cast<uint64_t>(g.TotalClusters));
    WriteU64(b + vd::kFreeClusters, static_cast<uint64_t>(g.FreeClusters));
    WriteU64(b + vd::kTotalReserved, static_cast<uint64_t>(g.TotalReserved));
    WriteU32(b + vd::kBytesPerSector, g.BytesPerSector);
    WriteU32(b + vd::kBytesPerCluster, g.BytesPerCluster);
    WriteU32(b + vd::kBytesPerFileRecordSegment, g.BytesPerFileRecordSegment);
    WriteU32(b + vd::kClustersPerFileRecordSegment, g.ClustersPerFileRecordSegment);
    WriteU64(b + vd::kMftValidDataLength, static_cast<uint64_t>(g.MftValidDataLength));
    WriteU64(b + vd::kMftStartLcn, static_cast<uint64_t>(g.MftStartLcn));
    WriteU64(b + vd::kMft2StartLcn, static_cast<uint64_t>(g.Mft2StartLcn));
    WriteU64(b + vd::kMftZoneStart, static_cast<uint64_t>(g.MftZoneStart));
    WriteU64(b + vd::kMftZoneEnd, static_cast<uint64_t>(g.MftZoneEnd));
    return t;
}

}  // namespace dorvale::kit
