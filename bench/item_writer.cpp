/*
 * Turns the items of a volume plan into the bytes of their MFT records. Write looks up who owns a
 * record and either zeroes the slot or hands it to WriteFolder, WriteFile or WriteExtension, which
 * add attributes through a TRecordWriter. A file whose data does not all stay in its base record
 * leaves an extent in FPending under the extension's record number, and the call for that record
 * takes it out, so the base must come first. Random numbers, log sequence numbers, clusters and
 * the tally advance with these calls, so their order shapes the output.
 */
#include "item_writer.h"

#include <cstring>

#include "dump_geometry.h"
#include "le_bytes.h"

namespace dorvale::bench {

namespace {

constexpr uint32_t kDirectoryNameFlag = 0x10000000;
constexpr uint32_t kSmallFolderEntries = 3;  // more and the index moves out of the record
constexpr uint32_t kEntriesPerIndexBlock = 30;
constexpr size_t kIndexEntryBytes = 0x68;
// Security ids run from 0x100 to 0x127, since Below(40) adds 0 to 39.
constexpr uint16_t kSecurityIdBase = 0x100;

struct TNameRef {
    std::u16string_view Name;
    uint8_t Namespace;
    uint64_t Parent;
};

// Gives one entry, or two when there is a DOS twin. The size of the result goes into the record
// header, so the twin counts there.
std::vector<TNameRef> NamesInOrder(const TNames& n, uint64_t parent) {
    const TNameRef main{n.Name, n.Namespace, parent};
    if (n.ShortName.empty()) return {main};
    const TNameRef dos{n.ShortName, kNamespaceDos, parent};
    return n.ShortFirst ? std::vector<TNameRef>{dos, main} : std::vector<TNameRef>{main, dos};
}

bool AddNames(TRecordWriter& w, const std::vector<TNameRef>& names, const TTimes& times, uint64_t allocated,
              uint64_t size, uint32_t flags) {
    for (const TNameRef& n : names) {
        TFileNameValue fn{n.Parent, n.Name, n.Namespace, allocated, size, flags};
        if (w.AddFileName(fn, times) < 0) return false;
    }
    return true;
}

// Describes one extent of a stream. HighestVcn is inclusive: five clusters starting at VCN 10 give
// 10 to 14. The result points at the caller's runs instead of copying them, so that vector must
// stay alive until the extent has been added to a record.
TNonResident Extent(const std::vector<TRun>& runs, uint64_t firstVcn, uint64_t allClusters, uint64_t size,
                    bool first, bool sparse) {
    TNonResident nr;
    nr.LowestVcn = firstVcn;
    nr.HighestVcn = firstVcn + TotalClusters(runs) - 1;
    // NTFS keeps a stream's sizes in the extent that starts at VCN 0, and they cover the whole
    // stream even when later runs lie in another record.
    if (first) {
        nr.AllocatedSize = allClusters * kClusterSize;
        nr.RealSize = size;
        nr.InitializedSize = size;
    }
    nr.Sparse = sparse;
    nr.CompressedSize = AllocatedClusters(runs) * kClusterSize;
    nr.Runs = &runs;
    return nr;
}

// Copies the text, cut to length and without a terminator, then pads with letters chosen by
// absolute position: length 5 with the text xy gives xycde.
void FillText(uint8_t* v, size_t length, const char* text) {
    const size_t n = std::strlen(text);
    for (size_t i = 0; i < length; ++i)
        v[i] = i < n ? static_cast<uint8_t>(text[i]) : static_cast<uint8_t>('a' + i % 26);
}

size_t ListBytes(const std::vector<TItemWriter::TListEntry>& list) {
    size_t n = 0;
    for (const TItemWriter::TListEntry& e : list) n += AttributeListEntryBytes(e.Name.size());
    return n;
}

void FillAttributeList(uint8_t* v, const std::vector<TItemWriter::TListEntry>& list) {
    for (const TItemWriter::TListEntry& e : list) v += WriteAttributeListEntry(v, {e.Type, e.Vcn, e.Ref, e.Id, e.Name});
}

}  // namespace

TItemWriter::TItemWriter(const TVolumePlan& plan, TClusterAllocator& clusters, TTally& tally, uint64_t seed)
    : FPlan(plan), FClusters(clusters), FTally(tally), FRnd(seed) {}

// Takes an index into Items, not a record number; the reference combines that item's record and
// sequence numbers.
uint64_t TItemWriter::ParentRef(uint32_t item) const {
    const TItem& p = FPlan.Items[item];
    return FileRef(p.Record, p.Seq);
}

bool TItemWriter::Write(uint32_t record, uint8_t* slot) {
    const TSlot& s = FPlan.Slots[record];
    if (s.Item == kNoItem) {
        std::memset(slot, 0, kRecordSize);
        FTally.Zeroed++;
        return true;
    }
    const TItem& item = FPlan.Items[s.Item];
    if (!item.Live) FTally.NotInUse++;
    if (s.IsExtension) return WriteExtension(item, record, slot);
    return item.Kind == TItemKind::Folder ? WriteFolder(item, slot) : WriteFile(item, slot);
}

bool TItemWriter::WriteFolder(const TItem& item, uint8_t* slot) {
    const TFolderShape s = MakeFolderShape(item, FPlan.Items[item.Parent].Seed);
    const std::vector<TNameRef> names = NamesInOrder(s.Names, ParentRef(item.Parent));
    const bool large = item.Children > kSmallFolderEntries;
    TRecordWriter w(slot, kRecordSize, kSectorSize);
    w.Header(item.Record, item.Seq, kFlagInUse | kFlagDirectory, 0, static_cast<uint16_t>(names.size()),
             NextLsn());
    w.AddStandardInformation(s.Times, s.Attributes, kSecurityIdBase + static_cast<uint32_t>(FRnd.Below(40)));
    if (!AddNames(w, names, s.Times, 0, 0, kDirectoryNameFlag | s.Attributes)) return false;
    // Up to three children are indexed inside the record, so room for their entries is reserved:
    // three need 3 * 0x68 = 312 bytes besides the header and end entry. A large folder keeps only
    // the end entry here.
    const size_t rootBytes = ntfs::index_root::kHeaderSize +
                             (large ? 0 : item.Children * kIndexEntryBytes) + IndexEndEntryBytes(large);
    uint8_t* root = nullptr;
    if (w.AddResident(kAttrIndexRoot, u"$I30", rootBytes, root) < 0) return false;
    FillIndexRoot(root, rootBytes, large);
    if (large) {
        // Rounds up, so 31 children take two blocks. A block is one cluster, and more than eight
        // blocks are asked for in two fragments.
        const uint64_t blocks = (item.Children + kEntriesPerIndexBlock - 1) / kEntriesPerIndexBlock;
        const std::vector<TRun> runs = FClusters.Place(blocks, blocks > 8 ? 2 : 1, false);
        w.AddNonResident(kAttrIndexAllocation, u"$I30",
                         Extent(runs, 0, blocks, blocks * kClusterSize, true, false));
        // One bit per index block, lowest bit first: ten blocks set the first two bytes to 0xFF
        // and 0x03.
        uint8_t* bitmap = nullptr;
        if (w.AddResident(kAttrBitmap, u"$I30", 8, bitmap) >= 0)
            for (uint64_t b = 0; b < blocks && b < 64; ++b)
                bitmap[b / 8] |= static_cast<uint8_t>(1u << (b % 8));
    }
    FTally.Folders++;
    FTally.ShortNames += s.Names.ShortName.empty() ? 0 : 1;
    return w.Finish(static_cast<uint16_t>(FRnd.Between(1, 0xFFFF)));
}

TItemWriter::TFileLayout TItemWriter::PlaceFile(const TItem& item, const TFileShape& s) {
    TFileLayout l;
    l.Clusters = s.Resident ? 0 : (s.Size + kClusterSize - 1) / kClusterSize;
    if (!s.Resident) l.BaseRuns = FClusters.Place(l.Clusters, s.Fragments, s.Sparse);
    // The swap leaves BaseRuns empty, which ListFor and AddFileData read as no data extent in the
    // base record.
    if (item.ExtensionKind == TExtensionKind::WholeData) {
        l.ExtensionRuns.swap(l.BaseRuns);
    } else if (item.ExtensionKind == TExtensionKind::SplitData) {
        // Needs at least two runs. Base and extension each keep one or more: with four runs k is
        // 1, 2 or 3.
        const size_t k = 1 + FRnd.Below(l.BaseRuns.size() - 1);
        l.ExtensionRuns.assign(l.BaseRuns.begin() + static_cast<long>(k), l.BaseRuns.end());
        l.BaseRuns.resize(k);
    }
    l.AllocatedClusters = AllocatedClusters(l.BaseRuns) + AllocatedClusters(l.ExtensionRuns);
    l.StreamRuns.resize(s.Streams.size());
    for (size_t i = 0; i < s.Streams.size(); ++i) {
        // A resident stream keeps an empty entry, so StreamRuns stays indexed like Streams.
        if (s.Streams[i].Resident) continue;
        l.StreamRuns[i] = FClusters.Place((s.Streams[i].Size + kClusterSize - 1) / kClusterSize, 1, false);
        l.AllocatedClusters += AllocatedClusters(l.StreamRuns[i]);
    }
    return l;
}

// The base record's attribute list. Ids follow the order of adding: $STANDARD_INFORMATION 0,
// the list itself 1, then each attribute in turn; the extension record's extent has id 0 there.
std::vector<TItemWriter::TListEntry> TItemWriter::ListFor(const TItem& item, const TFileShape& s,
                                                          const TFileLayout& l, size_t names) const {
    const uint64_t base = FileRef(item.Record, item.Seq);
    std::vector<TListEntry> list{{kAttrStandardInformation, {}, 0, base, 0}};
    // The count must mirror the order in which AddNames and AddFileData add attributes. With two
    // names, no object id and split data, the names get 2 and 3, the base extent 4 and the streams
    // 5 onwards.
    uint16_t id = 2;
    for (size_t i = 0; i < names; ++i) list.push_back({kAttrFileName, {}, 0, base, id++});
    if (s.ObjectId) list.push_back({kAttrObjectId, {}, 0, base, id++});
    if (!l.BaseRuns.empty()) list.push_back({kAttrData, {}, 0, base, id++});
    // The extension's extent starts where the base runs end: at VCN 12 after 12 clusters in the
    // base, or at 0 when all the data moved.
    list.push_back({kAttrData, {}, TotalClusters(l.BaseRuns), FileRef(item.Extension, item.ExtensionSeq), 0});
    for (const TNamedStream& st : s.Streams) list.push_back({kAttrData, st.Name, 0, base, id++});
    return list;
}

// Adds what follows the names, in the order ListFor numbers it. Results of AddNonResident are not
// looked at one by one; the Overflowed test at the end answers for them.
bool TItemWriter::AddFileData(TRecordWriter& w, const TFileShape& s, const TFileLayout& l) {
    if (s.ObjectId) {
        uint8_t* guid = nullptr;
        if (w.AddResident(kAttrObjectId, {}, 16, guid) < 0) return false;
        WriteU64(guid, FRnd.Next());
        WriteU64(guid + 8, FRnd.Next());
    }
    if (s.Resident) {
        uint8_t* data = nullptr;
        if (w.AddResident(kAttrData, {}, s.Size, data) < 0) return false;
        FillText(data, s.Size, "");
    } else if (!l.BaseRuns.empty()) {
        w.AddNonResident(kAttrData, {}, Extent(l.BaseRuns, 0, l.Clusters, s.Size, true, s.Sparse));
    }
    for (size_t i = 0; i < s.Streams.size(); ++i) {
        const TNamedStream& st = s.Streams[i];
        if (st.Resident) {
            uint8_t* v = nullptr;
            if (w.AddResident(kAttrData, st.Name, st.Size, v) < 0) return false;
            FillText(v, st.Size, "[ZoneTransfer]\r\nZoneId=3\r\nReferrerUrl=");
        } else {
            const uint64_t c = TotalClusters(l.StreamRuns[i]);
            w.AddNonResident(kAttrData, st.Name, Extent(l.StreamRuns[i], 0, c, st.Size, true, false));
        }
    }
    return !w.Overflowed();
}

bool TItemWriter::WriteFile(const TItem& item, uint8_t* slot) {
    const TFileShape s = MakeFileShape(item, FPlan.Items[item.Parent].Seed);
    TFileLayout l = PlaceFile(item, s);
    std::vector<TNameRef> names = NamesInOrder(s.Names, ParentRef(item.Parent));
    // A hard link is one more name in the same record, with its own parent reference.
    if (!s.LinkName.empty()) names.push_back({s.LinkName, kNamespaceWin32, ParentRef(item.LinkFolder)});
    const bool hasList = item.ExtensionKind != TExtensionKind::None;
    const std::vector<TListEntry> list =
        hasList ? ListFor(item, s, l, names.size()) : std::vector<TListEntry>{};

    TRecordWriter w(slot, kRecordSize, kSectorSize);
    w.Header(item.Record, item.Seq, item.Live ? kFlagInUse : 0, 0, static_cast<uint16_t>(names.size()),
             NextLsn());
    w.AddStandardInformation(s.Times, s.Attributes, kSecurityIdBase + static_cast<uint32_t>(FRnd.Below(40)));
    uint8_t* listValue = nullptr;
    if (hasList && w.AddResident(kAttrAttributeList, {}, ListBytes(list), listValue) < 0) return false;
    if (!AddNames(w, names, s.Times, l.Clusters * kClusterSize, s.Size, s.Attributes)) return false;
    if (!AddFileData(w, s, l)) return false;
    if (!w.Finish(static_cast<uint16_t>(FRnd.Between(1, 0xFFFF)))) return false;
    if (hasList) {
        FillAttributeList(listValue, list);
        TPendingExtension& p = FPending[item.Extension];
        // The runs move into the map entry first, so Data points at a vector that outlives this
        // call. If the base holds 12 of 20 clusters, the extent covers VCN 12 to 19; it carries
        // the sizes only when all the data moved.
        p.Runs = std::move(l.ExtensionRuns);
        p.Data = Extent(p.Runs, TotalClusters(l.BaseRuns), l.Clusters, s.Size,
                        item.ExtensionKind == TExtensionKind::WholeData, false);
        p.BaseRef = FileRef(item.Record, item.Seq);
    }
    if (item.Live) Count(item, s, l.AllocatedClusters);
    return true;
}

bool TItemWriter::WriteExtension(const TItem& item, uint32_t record, uint8_t* slot) {
    TRecordWriter w(slot, kRecordSize, kSectorSize);
    const uint16_t flags = item.Live ? kFlagInUse : 0;
    auto it = FPending.find(record);
    if (it == FPending.end()) {
        // The base record was reused by another file: only the stale header is left.
        w.Header(record, item.ExtensionSeq, 0, FileRef(item.Record, item.Seq), 0, NextLsn());
        return w.Finish(static_cast<uint16_t>(FRnd.Between(1, 0xFFFF)));
    }
    w.Header(record, item.ExtensionSeq, flags, it->second.BaseRef, 0, NextLsn());
    it->second.Data.Runs = &it->second.Runs;
    w.AddNonResident(kAttrData, {}, it->second.Data);
    // Erased only after the extent was added, because the runs it points at live in this entry.
    FPending.erase(it);
    if (item.Live) FTally.ExtensionRecords++;
    return w.Finish(static_cast<uint16_t>(FRnd.Between(1, 0xFFFF)));
}

// A hard link makes the file and its size count twice, but its clusters once. A 10,000-byte file
// on three clusters with a link adds 2 files, 1 hard link, 20,000 bytes of size and three clusters
// of allocation.
void TItemWriter::Count(const TItem& item, const TFileShape& s, uint64_t allocatedClusters) {
    const uint64_t names = item.LinkFolder != kNoItem ? 2 : 1;
    FTally.Files += names;
    FTally.HardLinks += names - 1;
    FTally.Size += names * s.Size;
    FTally.Allocated += allocatedClusters * kClusterSize;
    FTally.ShortNames += s.Names.ShortName.empty() ? 0 : 1;
    FTally.NamedStreams += s.Streams.size();
    FTally.ResidentFiles += s.Resident ? 1 : 0;
    FTally.SparseFiles += s.Sparse ? 1 : 0;
}

}  // namespace dorvale::bench
