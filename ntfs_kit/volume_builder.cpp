/*
 * Lays out a volume as one zeroed buffer and fills in its parts. The order on the volume is the
 * MFT extents, the $UpCase data, the optional attribute list cluster, the optional bitmap and then
 * the free clusters. Each position is computed from the one before it, and both the runs in the
 * records and the final copies use the same functions, so a change to the order belongs in those
 * functions. BuildVolumeImage puts its own records among the caller's before it copies them all
 * through the extents.
 */
#include "volume_builder.h"

#include <algorithm>
#include <stdexcept>

#include "le_bytes.h"
#include "ntfs_layout.h"
#include "record_builder.h"

namespace dorvale::test {

namespace {

constexpr uint64_t kUpcaseBytes = 131072;

// Rounds up to the next power of two's exponent, so it is exact only for powers of two; 0 and 1
// both give 0.
unsigned Log2(uint64_t v) {
    unsigned n = 0;
    while ((uint64_t{1} << n) < v) ++n;
    return n;
}

// The boot sector's one-byte size: whole clusters, or, for anything smaller than a cluster, the
// negated exponent of its byte count. With 4096-byte clusters, 4096 gives 1 and 1024 gives 256 -
// 10 = 246, which reads as -10 when signed.
uint8_t SizeCode(uint32_t bytes, uint32_t C) {
    return bytes >= C ? static_cast<uint8_t>(bytes / C) : static_cast<uint8_t>(256 - Log2(bytes));
}

std::vector<uint8_t> BootSector(const TVolumeLayout& s, uint64_t totalSectors) {
    namespace boot = ntfs::boot;
    std::vector<uint8_t> b(boot::kSize, 0);
    const uint8_t jump[] = {0xEB, 0x52, 0x90};
    std::copy_n(jump, sizeof jump, b.begin());
    std::copy_n("NTFS    ", boot::kOemIdSize, b.begin() + boot::kOemId);
    WriteU16(&b[boot::kBytesPerSector], static_cast<uint16_t>(s.S));
    const uint32_t spc = s.C / s.S;
    // Counts above 128 are stored as a negated exponent too: 256 sectors per cluster give 256 - 8
    // = 248.
    b[boot::kSectorsPerCluster] = spc <= 0x80 ? static_cast<uint8_t>(spc) : static_cast<uint8_t>(256 - Log2(spc));
    WriteU64(&b[boot::kTotalSectors], totalSectors);
    WriteU64(&b[boot::kMftLcn], s.MftExtents.front().first);
    WriteU64(&b[boot::kMftMirrorLcn], 2);
    b[boot::kClustersPerRecord] = SizeCode(s.R, s.C);
    b[boot::kClustersPerIndex] = SizeCode(4096, s.C);
    WriteU64(&b[boot::kSerialNumber], 0x0123456789ABCDEF);
    b[boot::kEndSignature] = 0x55;
    b[boot::kEndSignature + 1] = 0xAA;
    return b;
}

std::vector<uint16_t> DefaultUpcase() {
    std::vector<uint16_t> t(65536);
    // Every code unit maps to itself first, so those outside a-z stay unfolded.
    for (size_t i = 0; i < t.size(); ++i) t[i] = static_cast<uint16_t>(i);
    for (uint16_t c = 'a'; c <= 'z'; ++c) t[c] = static_cast<uint16_t>(c - 0x20);
    return t;
}

// Extents [first, last) as one run list: the first offset absolute, the others relative.
std::vector<TRunSpec> ExtentRuns(const TVolumeLayout& s, size_t first, size_t last) {
    std::vector<TRunSpec> runs;
    // Restarts at 0 on each call, so every attribute's run list decodes on its own. Extents at 4,
    // 100 and 60 with first = 1 give offsets 100 and -40.
    int64_t previous = 0;
    for (size_t i = first; i < last; ++i) {
        const auto& [lcn, clusters] = s.MftExtents[i];
        runs.push_back({clusters, static_cast<int64_t>(lcn) - previous});
        previous = static_cast<int64_t>(lcn);
    }
    return runs;
}

// The first VCN of each $DATA attribute of the extension record.
std::vector<uint64_t> ExtensionVcns(const TVolumeLayout& s) {
    std::vector<uint64_t> vcns;
    // Record 0 maps the first extent, so the extension starts right after it. Extents of 16, 8 and
    // 4 clusters give 16 alone, or 16 and 24 with ExtentPerAttribute.
    uint64_t vcn = s.MftExtents.front().second;
    for (size_t i = 1; i < s.MftExtents.size(); ++i) {
        if (i == 1 || s.ExtentPerAttribute) vcns.push_back(vcn);
        vcn += s.MftExtents[i].second;
    }
    return vcns;
}

// Entries go by type and then by lowest VCN, the order NTFS keeps. The $DATA entries after the
// first must match, one for one, the attributes ExtensionRecord writes; both take their VCNs from
// ExtensionVcns.
std::vector<uint8_t> MftAttributeList(const TVolumeLayout& s) {
    std::vector<TListEntry> list = {{kTypeStandardInfo, Ref(0)}, {kTypeFileName, Ref(0)}, {kTypeData, Ref(0)}};
    for (uint64_t vcn : ExtensionVcns(s)) list.push_back({kTypeData, Ref(s.MftExtensionRecord), u"", vcn});
    return EncodeAttributeList(list);
}

std::vector<uint8_t> ExtensionRecord(const TVolumeLayout& s) {
    TRecordBuilder b(s.R, s.S);
    b.Base(Ref(0));
    const std::vector<uint64_t> vcns = ExtensionVcns(s);
    for (size_t i = 0; i < vcns.size(); ++i) {
        // Attribute i starts at extent i + 1. Each but the last maps a single extent and the last
        // takes all that remain, which covers the case of one attribute for all of them.
        const size_t last = i + 1 < vcns.size() ? i + 2 : s.MftExtents.size();
        // The size is 0 here because the real sizes stand on record 0's $DATA, the piece that
        // starts at VCN 0.
        b.NonResidentData(0, ExtentRuns(s, i + 1, last), u"", vcns[i]);
    }
    return b.Build();
}

std::vector<uint8_t> MftRecord(const TVolumeLayout& s, uint64_t mftBytes) {
    const uint64_t valid = s.MftValidDataLength ? s.MftValidDataLength : mftBytes;
    const uint64_t size = s.MftDataSize ? s.MftDataSize : mftBytes;
    const uint64_t ext = s.MftExtensionRecord;
    TRecordBuilder b(s.R, s.S);
    b.StandardInfo(Ticks(2020, 1, 1), kAttrHidden | kAttrSystem);
    if (ext == 0)
        return b.FileName(Ref(5, 5), u"$MFT").NonResidentData(size, ExtentRuns(s, 0, s.MftExtents.size()))
            .InitializedSize(valid).Build();
    // Encoded here only for its length. BuildVolumeImage encodes the list again from the same
    // layout and copies it to the cluster this run names.
    if (s.NonResidentAttributeList)
        b.NonResident(kTypeAttributeList, MftAttributeList(s).size(),
                      {{1, static_cast<int64_t>(AttributeListCluster(s))}});
    else
        b.Resident(kTypeAttributeList, MftAttributeList(s));
    return b.FileName(Ref(5, 5), u"$MFT").NonResidentData(size, ExtentRuns(s, 0, 1)).InitializedSize(valid).Build();
}

uint64_t UpcaseLcn(const TVolumeLayout& s) {
    uint64_t lastCluster = 0;
    // Takes the highest end, not the last extent's, since extents may lie out of order: {100, 8}
    // then {4, 16} gives 108.
    for (const auto& [lcn, clusters] : s.MftExtents) lastCluster = std::max(lastCluster, lcn + clusters);
    return lastCluster;
}

uint64_t UpcaseClusters(const TVolumeLayout& s) { return (kUpcaseBytes + s.C - 1) / s.C; }

// One cluster holding a bit for every cluster: `used` clusters in use, `free` after them.
std::vector<uint8_t> BitmapBytes(const TVolumeLayout& s, uint64_t used, uint64_t free) {
    std::vector<uint8_t> bits(s.C, 0);
    // Checked before any bit is set, which keeps the loop below inside the buffer. A 4096-byte
    // cluster covers 32768 clusters.
    if ((used + free + 7) / 8 > bits.size()) throw std::length_error("volume too large for a one-cluster bitmap");
    // Low bit first: cluster 10 is bit 2 of byte 1. The free clusters' bits stay 0.
    for (uint64_t c = 0; c < used; ++c) bits[c / 8] = static_cast<uint8_t>(bits[c / 8] | (1u << (c % 8)));
    return bits;
}

}  // namespace

uint64_t UpcaseOnVolume(const TVolumeLayout& s) { return UpcaseLcn(s) * s.C; }

uint64_t AttributeListCluster(const TVolumeLayout& s) { return UpcaseLcn(s) + UpcaseClusters(s); }

// In the default layout the MFT ends at cluster 20 and $UpCase takes 32, so this is cluster 52, or
// 53 when the attribute list has a cluster of its own.
uint64_t BitmapOnVolume(const TVolumeLayout& s) {
    return (AttributeListCluster(s) + (s.NonResidentAttributeList ? 1 : 0)) * s.C;
}

uint64_t MftByteOnVolume(const TVolumeLayout& s, uint64_t mftOffset) {
    // Counts down through the extents. With 4096-byte clusters and extents {4, 16} and {100, 8},
    // byte 70000 is VCN 17, one cluster into the second extent: 101 * 4096 + 368.
    uint64_t vcn = mftOffset / s.C;
    for (const auto& [lcn, clusters] : s.MftExtents) {
        if (vcn < clusters) return (lcn + vcn) * s.C + mftOffset % s.C;
        vcn -= clusters;
    }
    throw std::out_of_range("MFT byte beyond the extents");
}

std::vector<uint8_t> BuildVolumeImage(const TVolumeLayout& s, TMftImage records) {
    uint64_t mftClusters = 0;
    for (const auto& extent : s.MftExtents) mftClusters += extent.second;
    const uint64_t mftBytes = mftClusters * s.C;
    const uint64_t upcaseLcn = UpcaseLcn(s);
    const uint64_t upcaseClusters = UpcaseClusters(s);
    const uint64_t bitmapLcn = BitmapOnVolume(s) / s.C;
    // Without a bitmap, its would-be position is simply the end of the used clusters.
    const uint64_t usedClusters = bitmapLcn + (s.FreeClusters ? 1 : 0);
    const uint64_t totalClusters = usedClusters + s.FreeClusters;

    records.Put(0, MftRecord(s, mftBytes));
    if (s.MftExtensionRecord != 0)
        records.Put(s.MftExtensionRecord, ExtensionRecord(s));
    records.Put(10, TRecordBuilder(s.R, s.S).StandardInfo(Ticks(2020, 1, 1), kAttrHidden | kAttrSystem)
                        .FileName(Ref(5, 5), u"$UpCase")
                        .NonResidentData(kUpcaseBytes, {{upcaseClusters, static_cast<int64_t>(upcaseLcn)}})
                        .Build());
    if (s.FreeClusters)
        records.Put(6, TRecordBuilder(s.R, s.S).StandardInfo(Ticks(2020, 1, 1), kAttrHidden | kAttrSystem)
                           .FileName(Ref(5, 5), u"$Bitmap")
                           .NonResidentData((totalClusters + 7) / 8, {{1, static_cast<int64_t>(bitmapLcn)}})
                           .Build());
    // Tested once every record is in and before the copy below, which would otherwise run past the
    // last extent.
    if (records.RecordCount() * s.R > mftBytes) throw std::length_error("records beyond the MFT");

    std::vector<uint8_t> image(totalClusters * s.C, 0);
    const std::vector<uint8_t> boot = BootSector(s, image.size() / s.S);
    std::copy(boot.begin(), boot.end(), image.begin());
    // Copied byte by byte because a record may cross from one extent to another when clusters are
    // smaller than records. Each record must hold at least R bytes.
    for (const auto& [n, bytes] : records.Records())
        for (uint64_t i = 0; i < s.R; ++i) image[MftByteOnVolume(s, n * s.R + i)] = bytes[i];
    if (s.NonResidentAttributeList) {
        const std::vector<uint8_t> list = MftAttributeList(s);
        std::copy(list.begin(), list.end(), image.begin() + static_cast<ptrdiff_t>(AttributeListCluster(s) * s.C));
    }
    const std::vector<uint16_t> table = s.Upcase.empty() ? DefaultUpcase() : s.Upcase;
    // A shorter table leaves its remaining entries 0; a longer one is cut at 65536 entries, which
    // fill kUpcaseBytes exactly.
    for (size_t i = 0; i < table.size() && i < 65536; ++i)
        WriteU16(&image[upcaseLcn * s.C + 2 * i], table[i]);
    if (s.FreeClusters) {
        const std::vector<uint8_t> bits = BitmapBytes(s, usedClusters, s.FreeClusters);
        std::copy(bits.begin(), bits.end(), image.begin() + static_cast<std::ptrdiff_t>(bitmapLcn * s.C));
    }
    return image;
}

}  // namespace dorvale::test
