// The volume's own metadata read at opening and for dumps: $UpCase and the free clusters.
#include <algorithm>
#include <vector>

#include "mft_mapping.h"
#include "mft_record_query.h"
#include "ntfs_files.h"
#include "platform/byte_source.h"
#include "upcase.h"
#include "whole_read.h"

namespace dorvale {

namespace {

constexpr uint64_t kUpcaseRecNo = 10;
constexpr uint64_t kBitmapRecNo = 6;

// What a read that fell short says: the system's message, else `otherwise` (the data ended).
std::string ShortReadClause(const std::string& failure, const std::string& otherwise) {
    return failure.empty() ? otherwise : "could not be read (" + failure + ")";
}

}  // namespace

// A table that cannot be read leaves the default one in force: names still compare, only
// not exactly as the volume compares them, which the warning says.
bool TNTFS_FILES::ReadAndDecodeUpcase(std::string& error) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    std::vector<uint8_t> buffer(R, 0);
    const auto at = RecordToVolumeOffset(FMFT.DataRuns(), kUpcaseRecNo, R, FVolData.BytesPerCluster);
    bool fixedUp = false;
    std::string failure;
    if (at && at->Left > 0) {
        if (!ReadWhole(*FVolume, buffer.data(), R, at->VolumeOffset, failure) && !failure.empty())
            return UseDefaultUpcase(ShortReadClause(failure, ""));
    } else {
        const TFetch fetched = QueryFileRecord(kUpcaseRecNo, buffer.data(), R);
        if (fetched == TFetch::Unreadable) return UseDefaultUpcase("record could not be read");
        fixedUp = fetched == TFetch::InUse;
    }
    TMFT_RECORD upcase;
    std::vector<TMFT_RECORD> links;
    if (!DecodeFileRecord(buffer.data(), upcase, kUpcaseRecNo, links, true, false, fixedUp)) {
        error = "Could not decode first MFT Upcase record!";
        return false;
    }
    std::vector<uint8_t> table(kUpcaseBytes, 0);
    if (ReadAttributeData(upcase, table.data(), kUpcaseBytes, failure) != kUpcaseBytes)
        return UseDefaultUpcase(ShortReadClause(failure, "is incomplete"));
    SetUpcaseTableFromBytes(table.data(), kUpcaseBytes);
    return true;
}

bool TNTFS_FILES::UseDefaultUpcase(const std::string& why) {
    UseDefaultUpcaseTable();
    Warnings.push_back("The volume's upper-case table " + why +
                       ", so names are compared with the default table");
    return true;
}

// Reads by clusters so a run that ends inside a record-sized unit still gets read.
uint64_t TNTFS_FILES::ReadAttributeData(const TMFT_RECORD& rec, uint8_t* dest, uint64_t maximum,
                                        std::string& failure) {
    const uint32_t C = FVolData.BytesPerCluster;
    const uint64_t limit = std::min(maximum, rec.FileSize);
    failure.clear();
    uint64_t got = 0;
    uint64_t cluster = 0;
    while (got < limit) {
        const auto at = ClusterToVolumeOffset(rec.DataRuns(), cluster, C);
        if (!at) break;
        const uint64_t n = std::min(at->Left * C, limit - got);
        if (!ReadWhole(*FVolume, dest + got, n, at->VolumeOffset, failure)) break;
        got += n;
        cluster += at->Left;
    }
    return got;
}

// Free clusters from $Bitmap, for volumes that are not mounted here (statvfs answers otherwise).
// Bits that cannot be read are not guessed to be free: the count is then left out (0).
int64_t TNTFS_FILES::CountFreeClusters() {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    std::vector<uint8_t> buffer(R, 0);
    TMFT_RECORD bitmap;
    std::vector<TMFT_RECORD> links;
    const bool decoded = QueryFileRecord(kBitmapRecNo, buffer.data(), R) == TFetch::InUse &&
                         DecodeFileRecord(buffer.data(), bitmap, kBitmapRecNo, links, true, false, true);
    if (!decoded) {
        Warnings.push_back("The free space is unknown: the $Bitmap record could not be read");
        return 0;
    }
    // The bitmap can be no larger than its own data and the volume, whatever the boot sector says.
    const uint64_t total = std::min(static_cast<uint64_t>(FVolData.TotalClusters),
                                    std::min(bitmap.FileSize, FVolume->Size()) * 8);
    std::vector<uint8_t> bits((total + 7) / 8, 0);
    std::string failure;
    const uint64_t got = ReadAttributeData(bitmap, bits.data(), bits.size(), failure);
    FreeAllRecords();
    if (got < bits.size()) {
        Warnings.push_back("The free space is unknown: $Bitmap " + ShortReadClause(failure, "is incomplete"));
        return 0;
    }
    uint64_t used = 0;
    for (uint64_t c = 0; c < total; ++c) used += (bits[c / 8] >> (c % 8)) & 1;
    return static_cast<int64_t>(total - used);
}

}  // namespace dorvale
