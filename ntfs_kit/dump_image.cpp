/*
 * Keeps file records by number and flattens them into one MFT image, with zeros where a number has
 * no record. PutSystemRecords fills the first sixteen slots through TRecordBuilder, and Put stamps
 * the record number that the builder leaves at zero. The image size, the $MFT data run and the
 * default trailer geometry follow from RecordCount, so the other records have to be in place
 * before these are made.
 */
#include "dump_image.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "le_bytes.h"
#include "record_builder.h"

namespace dorvale::test {

namespace {

constexpr uint64_t kRoot = 5;
constexpr uint64_t kUpcaseBytes = 131072;

// Days since 1970-01-01. Years are counted from March, so the leap day comes last and one formula
// gives the month starts. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and doe 135080;
// 4 * 146097 + 135080 - 719468 is 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

uint64_t Clusters(uint64_t bytes, uint32_t C) { return bytes == 0 ? 0 : (bytes + C - 1) / C; }

std::vector<uint8_t> SystemFile(uint32_t R, const char16_t* name, uint64_t bytes, uint64_t lcn,
                                uint32_t C) {
    TRecordBuilder b(R);
    b.StandardInfo(Ticks(2020, 1, 1), kAttrHidden | kAttrSystem).FileName(Ref(kRoot, kRoot), name);
    // Without bytes there is no run to describe: the data is resident and empty, and lcn is not
    // used.
    if (bytes == 0) return b.ResidentData(0).Build();
    return b.NonResidentData(bytes, {{Clusters(bytes, C), static_cast<int64_t>(lcn)}}).Build();
}

}  // namespace

// A record put under a number already taken replaces the earlier one.
void TMftImage::Put(uint64_t recno, std::vector<uint8_t> record) {
    if (record.size() != FR) throw std::invalid_argument("record of the wrong size");
    // Formatters write each record's own number into its header, where the layout has room.
    namespace rec = ntfs::record;
    if (std::equal(record.begin(), record.begin() + rec::kSignatureSize, "FILE") &&
        ReadU16(&record[rec::kUsaOffset]) >= rec::kHeaderSize)
        WriteU32(&record[rec::kRecordNumber], static_cast<uint32_t>(recno));
    FRecords[recno] = std::move(record);
}

void TMftImage::Reserve(uint64_t count) { FMinCount = std::max(FMinCount, count); }

uint64_t TMftImage::RecordCount() const {
    // The highest number counts, not how many records there are: records 0 and 20 make 21 slots,
    // even after Reserve(16).
    const uint64_t used = FRecords.empty() ? 0 : FRecords.rbegin()->first + 1;
    return std::max(used, FMinCount);
}

std::vector<uint8_t> TMftImage::Bytes() const {
    std::vector<uint8_t> out(RecordCount() * FR, 0);
    for (const auto& [n, r] : FRecords) std::copy(r.begin(), r.end(), out.begin() + static_cast<ptrdiff_t>(n * FR));
    return out;
}

TNTFS_VOLUME_DATA_BUFFER DumpGeometry(uint32_t R, uint32_t C, uint64_t records) {
    TNTFS_VOLUME_DATA_BUFFER g;
    g.VolumeSerialNumber = 0x1234ABCD5678EF01;
    g.BytesPerSector = 512;
    g.BytesPerCluster = C;
    g.BytesPerFileRecordSegment = R;
    // Zero when a record is smaller than a cluster: 1024 in 4096 gives 0, 4096 in 4096 gives 1.
    g.ClustersPerFileRecordSegment = R >= C ? R / C : 0;
    g.MftValidDataLength = static_cast<int64_t>(records * R);
    g.MftStartLcn = 4;
    g.TotalClusters = 1 << 20;
    // Multiplied in 64 bits: 2^20 clusters of 4096 bytes are 2^32 bytes, which make 8388608
    // sectors.
    g.NumberSectors = static_cast<int64_t>(g.TotalClusters) * C / 512;
    g.FreeClusters = 1000;
    g.Mft2StartLcn = 2;
    g.MftZoneStart = 4;
    g.MftZoneEnd = 4096;
    return g;
}

std::vector<uint8_t> MakeDump(const TMftImage& mft,
                              const std::optional<TNTFS_VOLUME_DATA_BUFFER>& trailer) {
    std::vector<uint8_t> out = mft.Bytes();
    if (trailer) {
        const std::vector<uint8_t> t = EncodeTrailer(*trailer);
        out.insert(out.end(), t.begin(), t.end());
    }
    return out;
}

std::vector<uint8_t> MakeDump(const TMftImage& mft, uint32_t C) {
    return MakeDump(mft, DumpGeometry(mft.RecordSize(), C, mft.RecordCount()));
}

void PutSystemRecords(TMftImage& mft, const TSystemOptions& o) {
    const uint32_t R = mft.RecordSize();
    const uint32_t C = o.ClusterSize;
    // Reserved before the size is taken, so that $MFT covers all sixteen slots even in an empty
    // image: 16 records of 1024 bytes are 16384 bytes, 4 clusters of 4096.
    mft.Reserve(16);
    const uint64_t mftBytes = mft.RecordCount() * R;
    mft.Put(0, SystemFile(R, u"$MFT", mftBytes, o.MftLcn, C));
    mft.Put(1, SystemFile(R, u"$MFTMirr", 4 * R, 2, C));
    mft.Put(2, SystemFile(R, u"$LogFile", 1 << 20, 1000, C));
    mft.Put(3, SystemFile(R, u"$Volume", 0, 0, C));
    mft.Put(4, SystemFile(R, u"$AttrDef", 2560, 900, C));
    mft.Put(5, TRecordBuilder(R).Folder().StandardInfo(Ticks(2020, 1, 1), kAttrHidden | kAttrSystem)
                   .FileName(Ref(kRoot, kRoot), u".").Build());
    mft.Put(6, SystemFile(R, u"$Bitmap", 32768, 950, C));
    mft.Put(7, SystemFile(R, u"$Boot", 8192, 0, C));
    mft.Put(8, SystemFile(R, u"$BadClus", 0, 0, C));
    mft.Put(9, SystemFile(R, u"$Secure", 0, 0, C));
    mft.Put(10, SystemFile(R, u"$UpCase", kUpcaseBytes, 960, C));
    mft.Put(11, TRecordBuilder(R).Folder().StandardInfo(Ticks(2020, 1, 1), kAttrHidden | kAttrSystem)
                    .FileName(Ref(kRoot, kRoot), u"$Extend").Build());
    // These are full records with the in-use flag clear, unlike slots that are merely reserved,
    // which are zeros.
    for (uint64_t n = 12; n < 16; ++n) mft.Put(n, TRecordBuilder(R).Flags(0).Build());
}

uint64_t Ticks(int year, int month, int day, int hour, int minute, int second, int millisecond) {
    // 134774 days lie between 1601-01-01 and 1970-01-01, so Ticks(1601, 1, 2) is one day,
    // 864000000000.
    const int64_t days = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) + 134774;
    const int64_t ms = ((days * 24 + hour) * 60 + minute) * 60000 + second * 1000 + millisecond;
    return static_cast<uint64_t>(ms) * 10000;
}

}  // namespace dorvale::test
