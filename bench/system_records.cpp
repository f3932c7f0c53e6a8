/*
 * Describes a small formatted volume as a list of plain records, then turns that list into bytes
 * with one generic writer. The constructor fixes where the MFT and its zone lie, which tells the
 * caller where user clusters may begin. Write then derives the volume size from the user area,
 * builds the list, encodes and tallies it, and fills the geometry from the same numbers. The
 * volume size has to be set before the list is built, because bitmap sizes, the mirror's place and
 * the bad-cluster stream depend on it.
 */
#include "system_records.h"

#include <algorithm>
#include <cstring>

#include "bench_random.h"
#include "dump_geometry.h"
#include "le_bytes.h"
#include "volume_plan.h"

namespace dorvale::bench {

namespace {

// Fixed places of the system files. Nothing checks them against each other, so a file that is
// added or enlarged needs a gap that holds it: with 4096-byte clusters the log takes 16384, from
// 400000 to 416383, well before the MFT.
constexpr uint64_t kMftStartLcn = 786432;
constexpr uint64_t kMftBitmapLcn = 50000;
constexpr uint64_t kRootIndexLcn = 50100;
constexpr uint64_t kVolumeBitmapLcn = 100;
constexpr uint64_t kExtendDataLcn = 200000;
constexpr uint64_t kLogFileLcn = 400000;
constexpr uint64_t kLogFileBytes = 64ULL << 20;
constexpr uint64_t kUpcaseBytes = 131072;
constexpr uint64_t kSdsBytes = 263392;
constexpr uint32_t kExtendRecord = 11;
constexpr uint32_t kHiddenSystem = 0x06;
constexpr uint32_t kArchiveHiddenSystem = 0x26;
constexpr uint16_t kFlagsDirectory = kFlagInUse | kFlagDirectory;
constexpr uint16_t kFlagsExtendIndex = kFlagInUse | kFlagExtend | kFlagViewIndex;

// Rounds up, so one byte takes a whole cluster and zero bytes take none.
uint64_t ClustersFor(uint64_t bytes) { return (bytes + kClusterSize - 1) / kClusterSize; }

using TAttr = TSystemVolume::TAttr;
using TRecord = TSystemVolume::TRecord;

// The empty run list is what makes WriteOne store the attribute as resident.
TAttr Resident(uint32_t type, std::u16string name, uint64_t size) {
    return {type, std::move(name), size, {}};
}

// One contiguous run. The size must not be zero: WriteOne takes the highest VCN as clusters - 1,
// which would wrap around.
TAttr NonResident(uint32_t type, std::u16string name, uint64_t size, uint64_t lcn) {
    return {type, std::move(name), size, {{ClustersFor(size), lcn, false}}};
}

TRecord Named(uint32_t number, uint16_t seq, uint16_t flags, uint32_t parent, std::u16string name,
              uint32_t attributes, std::vector<TAttr> attrs) {
    return {number, seq, flags, parent, std::move(name), attributes, std::move(attrs)};
}

// Must agree with the sequence numbers given in the lists below, or the children's parent
// references would be stale. Parents 5 and 11 give 5 and 11, while 27 gives 1. Parent 0 means no
// name and does not get here.
uint16_t ParentSeq(uint32_t parent) { return parent < 16 ? static_cast<uint16_t>(parent) : 1; }

}  // namespace

TSystemVolume::TSystemVolume(uint64_t records, uint64_t seed)
    : FRecords(records), FSeed(seed), FMftClusters(ClustersFor(records * kRecordSize)) {
    // A grown MFT: the first run where formatting put it, two more further on.
    uint64_t lcn = kMftStartLcn;
    // For 1000 clusters the runs are 700 at 786432, 200 at 788156 and the remaining 100 at 789380.
    // The zone ends at 789480 + 125 + 65536 = 855141.
    uint64_t left = FMftClusters;
    const uint64_t pieces[] = {FMftClusters * 7 / 10, FMftClusters * 2 / 10};
    for (uint64_t piece : pieces) {
        // Rounding down leaves nothing for a piece when the MFT is tiny; a zero-length run must
        // not enter the list. With one cluster both pieces are skipped and the last run takes it
        // at the start LCN.
        if (piece == 0) continue;
        FMftRuns.push_back({piece, lcn, false});
        lcn += piece + 1024;
        left -= piece;
    }
    FMftRuns.push_back({left, lcn, false});
    FZoneEnd = lcn + left + FMftClusters / 8 + 65536;
}

void TSystemVolume::AddMetadataFiles(std::vector<TRecord>& out) const {
    const uint64_t T = FTotalClusters;
    // One bit per record, rounded up to 8 bytes: 1000 records need 16 groups of 64 bits, so 128
    // bytes. The volume bitmap does the same with one bit per cluster.
    const uint64_t mftBitmap = (FRecords + 63) / 64 * 8;
    const uint64_t volumeBitmap = (T + 63) / 64 * 8;
    TAttr mftData{kAttrData, {}, FRecords * kRecordSize, FMftRuns};
    // A single sparse run over the whole volume: it spans every cluster but counts as none
    // allocated, so it leaves the totals of used space alone.
    TAttr bad{kAttrData, u"$Bad", T * kClusterSize, {{T, 0, true}}};
    out.push_back(Named(0, 1, kFlagInUse, 5, u"$MFT", kHiddenSystem,
                        {mftData, NonResident(kAttrBitmap, {}, mftBitmap, kMftBitmapLcn)}));
    // The mirror sits at half the volume, the same value Write reports as Mft2StartLcn. The volume
    // is at least twice user.End(), so this is not below the end of the user area.
    out.push_back(
        Named(1, 1, kFlagInUse, 5, u"$MFTMirr", kHiddenSystem, {NonResident(kAttrData, {}, 4096, T / 2)}));
    out.push_back(Named(2, 2, kFlagInUse, 5, u"$LogFile", kHiddenSystem,
                        {NonResident(kAttrData, {}, kLogFileBytes, kLogFileLcn)}));
    out.push_back(Named(3, 3, kFlagInUse, 5, u"$Volume", kHiddenSystem,
                        {Resident(kAttrObjectId, {}, 16), Resident(kAttrSecurityDescriptor, {}, 0x68),
                         Resident(kAttrVolumeName, {}, 8), Resident(kAttrVolumeInformation, {}, 12),
                         Resident(kAttrData, {}, 0)}));
    out.push_back(Named(4, 4, kFlagInUse, 5, u"$AttrDef", kHiddenSystem,
                        {Resident(kAttrSecurityDescriptor, {}, 0x68), NonResident(kAttrData, {}, 2560, 34)}));
    // 0x38 bytes is exactly what an index root needs when its end entry points at an index
    // allocation, as this one does.
    out.push_back(Named(5, 5, kFlagsDirectory, 5, u".", kHiddenSystem,
                        {Resident(kAttrObjectId, {}, 16), Resident(kAttrSecurityDescriptor, {}, 0xE4),
                         Resident(kAttrIndexRoot, u"$I30", 0x38),
                         NonResident(kAttrIndexAllocation, u"$I30", 2 * 4096, kRootIndexLcn),
                         Resident(kAttrBitmap, u"$I30", 8)}));
    out.push_back(Named(6, 6, kFlagInUse, 5, u"$Bitmap", kHiddenSystem,
                        {NonResident(kAttrData, {}, volumeBitmap, kVolumeBitmapLcn)}));
    // The files at the front are packed tightly. With 4096-byte clusters $Boot takes 0 and 1,
    // $UpCase 2 to 33, $AttrDef 34 and $SDS 35 to 99, right up to the volume bitmap at 100.
    out.push_back(Named(7, 7, kFlagInUse, 5, u"$Boot", kHiddenSystem,
                        {Resident(kAttrSecurityDescriptor, {}, 0x68), NonResident(kAttrData, {}, 8192, 0)}));
    out.push_back(Named(8, 8, kFlagInUse, 5, u"$BadClus", kHiddenSystem, {Resident(kAttrData, {}, 0), bad}));
    out.push_back(Named(9, 9, kFlagInUse | kFlagViewIndex, 5, u"$Secure", kHiddenSystem,
                        {NonResident(kAttrData, u"$SDS", kSdsBytes, 35),
                         Resident(kAttrIndexRoot, u"$SDH", 0x38), Resident(kAttrIndexRoot, u"$SII", 0x38)}));
    out.push_back(Named(10, 10, kFlagInUse, 5, u"$UpCase", kHiddenSystem,
                        {NonResident(kAttrData, {}, kUpcaseBytes, 2), Resident(kAttrData, u"$Info", 32)}));
    out.push_back(Named(11, 11, kFlagsDirectory, 5, u"$Extend", kHiddenSystem,
                        {Resident(kAttrIndexRoot, u"$I30", 0x228)}));
    // Parent 0 gives these records no file name and a link count of zero, and keeps them out of
    // the tally.
    for (uint32_t n = 12; n < 16; ++n)
        out.push_back(Named(n, static_cast<uint16_t>(n), kFlagInUse, 0, {}, kHiddenSystem,
                            {Resident(kAttrSecurityDescriptor, {}, 0x64), Resident(kAttrData, {}, 0)}));
}

void TSystemVolume::AddExtendFiles(std::vector<TRecord>& out) const {
    uint64_t lcn = kExtendDataLcn;
    // Hands out clusters one file after another with a gap of 16, so the order of calls decides
    // the places. A braced list is evaluated left to right: with 4096-byte clusters $Corrupt gets
    // 200000, $Verify 200017 and $T 200034.
    auto placed = [&](std::u16string name, uint64_t size) {
        TAttr a = NonResident(kAttrData, std::move(name), size, lcn);
        lcn += ClustersFor(size) + 16;
        return a;
    };
    // Numbers 16 to 23 are not described; their slots stay zeroed and Write counts them as such.
    out.push_back(Named(24, 1, kFlagsExtendIndex, kExtendRecord, u"$Quota", kHiddenSystem,
                        {Resident(kAttrIndexRoot, u"$O", 0x58), Resident(kAttrIndexRoot, u"$Q", 0xD0)}));
    out.push_back(Named(25, 1, kFlagsExtendIndex, kExtendRecord, u"$ObjId", kHiddenSystem,
                        {Resident(kAttrIndexRoot, u"$O", 0x138)}));
    out.push_back(Named(26, 1, kFlagsExtendIndex, kExtendRecord, u"$Reparse", kHiddenSystem,
                        {Resident(kAttrIndexRoot, u"$R", 0x38)}));
    out.push_back(Named(27, 1, kFlagsDirectory, kExtendRecord, u"$RmMetadata", kHiddenSystem,
                        {Resident(kAttrIndexRoot, u"$I30", 0x150)}));
    out.push_back(Named(28, 1, kFlagInUse, 27, u"$Repair", kHiddenSystem,
                        {Resident(kAttrData, {}, 0), Resident(kAttrData, u"$Config", 8),
                         placed(u"$Corrupt", 4096), placed(u"$Verify", 4096)}));
    out.push_back(Named(29, 1, kFlagsDirectory, kExtendRecord, u"$Deleted", kHiddenSystem,
                        {Resident(kAttrIndexRoot, u"$I30", 0x38)}));
    out.push_back(Named(30, 1, kFlagsDirectory, 27, u"$TxfLog", kHiddenSystem,
                        {Resident(kAttrIndexRoot, u"$I30", 0x238)}));
    out.push_back(
        Named(31, 1, kFlagsDirectory, 27, u"$Txf", kHiddenSystem, {Resident(kAttrIndexRoot, u"$I30", 0x38)}));
    out.push_back(Named(32, 1, kFlagInUse, 30, u"$Tops", kHiddenSystem,
                        {Resident(kAttrData, {}, 0x3C), placed(u"$T", 1 << 20)}));
    out.push_back(Named(33, 1, kFlagInUse, 30, u"$TxfLog.blf", kHiddenSystem, {placed({}, 65536)}));
    out.push_back(Named(34, 1, kFlagInUse, 30, u"$TxfLogContainer00000000000000000001", kHiddenSystem,
                        {placed({}, 10 << 20)}));
    out.push_back(Named(35, 1, kFlagInUse, 30, u"$TxfLogContainer00000000000000000002", kHiddenSystem,
                        {placed({}, 10 << 20)}));
}

void TSystemVolume::AddRootFolders(std::vector<TRecord>& out) const {
    auto index = [] { return std::vector<TAttr>{Resident(kAttrIndexRoot, u"$I30", 0xC8)}; };
    out.push_back(Named(36, 1, kFlagsDirectory, 5, u"System Volume Information", kHiddenSystem, index()));
    out.push_back(Named(37, 1, kFlagInUse, 36, u"IndexerVolumeGuid", kArchiveHiddenSystem,
                        {Resident(kAttrData, {}, 76)}));
    out.push_back(
        Named(38, 1, kFlagInUse, 36, u"WPSettings.dat", kArchiveHiddenSystem, {Resident(kAttrData, {}, 12)}));
    out.push_back(Named(39, 1, kFlagsDirectory, 5, u"$RECYCLE.BIN", kHiddenSystem, index()));
    out.push_back(Named(40, 1, kFlagsDirectory, 39, u"S-1-5-21-2341207468-2645333676-3461800803-1001",
                        kHiddenSystem, index()));
    out.push_back(
        Named(41, 1, kFlagInUse, 40, u"desktop.ini", kArchiveHiddenSystem, {Resident(kAttrData, {}, 129)}));
}

// Needs FTotalClusters to be set. The records come in rising number order, so their log sequence
// numbers rise with the record number too.
std::vector<TRecord> TSystemVolume::Describe() const {
    std::vector<TRecord> out;
    AddMetadataFiles(out);
    AddExtendFiles(out);
    AddRootFolders(out);
    return out;
}

bool TSystemVolume::WriteOne(const TRecord& r, uint8_t* slot, uint64_t lsn) {
    // Seeding by record number keeps a record's random values the same when other records are
    // added or removed.
    TRandom rnd(MixSeed(FSeed, r.Number));
    TRecordWriter w(slot, kRecordSize, kSectorSize);
    // FILETIME ticks are 100 ns, so successive record numbers lie one millisecond apart.
    const uint64_t when = 0x01D4D1A83C3B58E9ULL + r.Number * 10000;  // the moment of formatting
    const TTimes times{when, when, when, when};
    w.Header(r.Number, r.Seq, r.Flags, 0, r.Parent ? 1 : 0, lsn);
    // The results of this call and of AddFileName need no check, since an overflow in either makes
    // Finish return false.
    w.AddStandardInformation(times, r.Attributes, r.Number < 16 ? 0x100 : 0x101);
    if (r.Parent) {
        const bool folder = (r.Flags & kFlagDirectory) != 0;
        // The extra bit marks a folder in the file name's flags only; the standard information
        // gets the attributes without it.
        TFileNameValue fn{FileRef(r.Parent, ParentSeq(r.Parent)),    r.Name, kNamespaceWin32AndDos, 0, 0,
                          r.Attributes | (folder ? 0x10000000u : 0u)};
        w.AddFileName(fn, times);
    }
    for (const TAttr& a : r.Attrs) {
        if (a.Runs.empty()) {
            uint8_t* v = nullptr;
            if (w.AddResident(a.Type, a.Name, a.Size, v) < 0) return false;
            // Only the root's $I30 has an index allocation beside it, so only there does the end
            // entry point to a child block. The sizes listed above leave room for either form.
            if (a.Type == kAttrIndexRoot)
                FillIndexRoot(v, a.Size, a.Name == u"$I30" && r.Number == kRootRecord);
            if (a.Type == kAttrVolumeInformation) {  // NTFS 3.1
                v[ntfs::volume_info::kMajorVersion] = 3;
                v[ntfs::volume_info::kMinorVersion] = 1;
            }
            if (a.Type == kAttrObjectId) {
                WriteU64(v, rnd.Next());
                WriteU64(v + 8, rnd.Next());
            }
            continue;
        }
        // The whole attribute lies in this one record, so its VCNs run from 0 to clusters - 1.
        // $AttrDef, with 2560 bytes in one cluster, gets highest VCN 0, one cluster allocated and
        // 2560 as real and initialized size.
        const uint64_t clusters = TotalClusters(a.Runs);
        TNonResident nr{0, clusters - 1, clusters * kClusterSize, a.Size, a.Size, false, 0, &a.Runs};
        if (w.AddNonResident(a.Type, a.Name, nr) < 0) return false;
    }
    return w.Finish(static_cast<uint16_t>(rnd.Between(1, 0xFFFF)));
}

// The root is left out of the folder count, and folders add no sizes. For files, only the unnamed
// stream adds to Size, while named ones still add their clusters: $Secure adds nothing to Size but
// the clusters of $SDS to Allocated.
void TSystemVolume::Count(const TRecord& r, TTally& tally) const {
    if (!r.Parent) return;
    if (r.Flags & kFlagDirectory) {
        if (r.Number != kRootRecord) tally.Folders++;
        return;
    }
    tally.Files++;
    for (const TAttr& a : r.Attrs) {
        if (a.Type != kAttrData) continue;
        if (a.Name.empty()) tally.Size += a.Size;
        tally.Allocated += AllocatedClusters(a.Runs) * kClusterSize;
    }
}

bool TSystemVolume::Write(const TClusterAllocator& user, uint8_t* slots, TTally& tally) {
    // Leaves at least 2^20 clusters beyond the user area, or doubles it when that is more, and
    // rounds up to a multiple of 8. An end of 900001 gives 1948577, rounded to 1948584.
    FTotalClusters = (std::max<uint64_t>(2 * user.End(), user.End() + (uint64_t{1} << 20)) + 7) / 8 * 8;
    std::memset(slots, 0, static_cast<size_t>(kFirstUserRecord) * kRecordSize);
    const std::vector<TRecord> records = Describe();
    uint64_t lsn = 0x2000;
    // Starts over on each call, whereas the caller's tally is added to. After a failure the tally
    // keeps the records counted so far and the geometry is not updated.
    FSystemClusters = 0;
    for (const TRecord& r : records) {
        if (!WriteOne(r, slots + static_cast<size_t>(r.Number) * kRecordSize, lsn += 977)) return false;
        Count(r, tally);
        // Unlike Count, this takes in every attribute, so the MFT's bitmap and the root's index
        // blocks are also missing from the free clusters.
        for (const TAttr& a : r.Attrs) FSystemClusters += AllocatedClusters(a.Runs);
    }
    tally.Zeroed += kFirstUserRecord - records.size();
    TRandom rnd(MixSeed(FSeed, 0x766f6c));
    FGeometry = TNTFS_VOLUME_DATA_BUFFER{};
    FGeometry.VolumeSerialNumber = static_cast<int64_t>(rnd.Next());
    FGeometry.NumberSectors = static_cast<int64_t>(FTotalClusters * (kClusterSize / kSectorSize) - 1);
    FGeometry.TotalClusters = static_cast<int64_t>(FTotalClusters);
    FGeometry.FreeClusters = static_cast<int64_t>(FTotalClusters - FSystemClusters - user.Used());
    FGeometry.BytesPerSector = kSectorSize;
    FGeometry.BytesPerCluster = kClusterSize;
    FGeometry.BytesPerFileRecordSegment = kRecordSize;
    FGeometry.ClustersPerFileRecordSegment = 0;  // records smaller than a cluster
    FGeometry.MftValidDataLength = static_cast<int64_t>(FRecords * kRecordSize);
    FGeometry.MftStartLcn = static_cast<int64_t>(kMftStartLcn);
    FGeometry.Mft2StartLcn = static_cast<int64_t>(FTotalClusters / 2);
    // The zone begins right behind the last MFT run and ends where user clusters may start: 789480
    // to 855141 in the 1000-cluster case.
    FGeometry.MftZoneStart = static_cast<int64_t>(FMftRuns.back().Lcn + FMftRuns.back().Length);
    FGeometry.MftZoneEnd = static_cast<int64_t>(FZoneEnd);
    return true;
}

}  // namespace dorvale::bench
