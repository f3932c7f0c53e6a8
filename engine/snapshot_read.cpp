// Reading snapshots: the head and description checked, the frame decompressed whole (its
// checksum verified), every entry checked while it is entered; any fault empties the table.
#include <zstd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/byte_source.h"
#include "snapshot_codec.h"
#include "snapshot_columns.h"
#include "snapshot_source.h"
#include "whole_read.h"

namespace dorvale {

namespace {

using namespace snapshot;

// Both numberings put the root here: Enter gives it to the first entry of a snapshot without
// record numbers, and refuses a snapshot numbered by record whose first entry has another.
constexpr uint64_t kRootRecNo = 5;
constexpr uint64_t kFirstRecNo = 24;
// Record numbers index the table's lists; an MFT has few beyond its entries.
constexpr uint64_t kRecordNumberSlack = 1 << 24;
// Splits an identity where the kIds and kIdTops columns do; the writer cuts at the same place with
// kLowBits, so the two must change together.
constexpr uint64_t kLowMask = (uint64_t{1} << 48) - 1;
constexpr const char* kDamaged = "the snapshot is damaged or cut short";

// What ReadDescription yields: Count sizes everything Enter allocates and ByRecord picks where
// record numbers come from.
struct TDescription {
    uint64_t Count = 0;
    bool ByRecord = false;
    TSnapshotInfo Info;
};

// The head of `bytes` (at least kHeadSize): false with `error` for another format version.
bool CheckHead(const uint8_t* head, uint32_t& version, uint32_t& descriptionBytes, std::string& error) {
    version = GetU32(head + sizeof kMagic);
    // Version 0 counts as damage, so the message about a newer program is kept for versions above
    // kFormatVersion.
    if (version == 0) return error = kDamaged, false;
    if (version > kFormatVersion) {
        error = "the snapshot has format " + std::to_string(version) +
                ", written by a newer Dorvale; this one reads format " + std::to_string(kFormatVersion);
        return false;
    }
    descriptionBytes = GetU32(head + sizeof kMagic + 4);
    // OpenSnapshotSource allocates this many bytes before it has read any of the description, so
    // the limit is applied here, ahead of both callers.
    if (descriptionBytes > kMaxDescriptionBytes) return error = kDamaged, false;
    return true;
}

// The buffer is sized from the frame's own header, so a frame that doesn't state its content size
// is refused, even if it could be decompressed.
bool Decompress(std::string_view frame, std::string& content) {
    const unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN) return false;
    // No block expands beyond its maximum size; a larger claim is damage, not data.
    if (size / ZSTD_BLOCKSIZE_MAX > frame.size()) return false;
    content.resize(size);
    // The buffer has room for just the stated size: a frame yielding more fails inside zstd, and
    // one yielding less is caught by comparing n with size.
    const size_t n = ZSTD_decompress(content.data(), content.size(), frame.data(), frame.size());
    return !ZSTD_isError(n) && n == size;
}

// Takes the fields in the order Description in the writer puts them; a change to one needs the
// same change in the other.
bool ReadDescription(std::string_view frame, uint32_t version, TDescription& out) {
    std::string bytes;
    if (!Decompress(frame, bytes)) return false;
    TColumnReader r(bytes);
    out.Count = r.Number();
    const uint8_t flags = r.Byte();
    out.ByRecord = (flags & kNumberedByRecord) != 0;
    TScanTraits& traits = out.Info.Traits;
    traits = TScanTraits{};
    traits.PosixNames = (flags & kPosixNames) != 0;
    traits.Separator = static_cast<char16_t>(r.Number());
    const uint64_t rootBytes = r.Number();
    if (r.Bad || !r.Name(rootBytes, traits.RootName)) return false;
    const uint64_t targetBytes = r.Number();
    out.Info.Target = std::string(r.Take(targetBytes));
    out.Info.ScanTimeMs = Unzigzag(r.Number());
    // Formats before kFirstWithSerial end ahead of this field, so reading it from them would run
    // past the end; their serial stays at the default set above.
    if (version >= kFirstWithSerial) traits.VolumeSerial = static_cast<int64_t>(r.Number());
    // Bytes left over are refused like missing ones. A count of 0 is refused too, since Enter
    // looks at records[0] at its end.
    return !r.Bad && r.AtEnd() && out.Count > 0;
}

// Used in two steps: ReadColumns has to succeed before Enter may run. The description and the
// table are held by reference and must outlive the decoder.
class TSnapshotDecoder {
public:
    TSnapshotDecoder(const TDescription& description, TFileTable& table) : FDesc(description), FTable(table) {}

    // Splits the content into its columns, each stored as its length and then its bytes, in the
    // order of TColumn. Flags take one byte per entry, so comparing that column's size with Count
    // proves the count before Enter allocates a pointer for each entry.
    bool ReadColumns(std::string_view content) {
        TColumnReader all(content);
        for (TColumnReader& c : FColumns) c = TColumnReader(all.Take(all.Number()));
        return !all.Bad && all.AtEnd() && Col(kFlags).Size() == FDesc.Count;
    }

    // Goes through the entries once, taking each one's values from the columns in step. A fault
    // returns at once with earlier entries already in the table; DecodeSnapshot clears them.
    bool Enter() {
        std::vector<TMFT_RECORD*> records(FDesc.Count);
        std::u16string name;
        TEntryIdentity id;
        uint64_t time = 0;
        uint64_t low = 0;  // the identity's low 48 bits
        // Keeps a wild record number from growing the table's lists: with 1000 entries, numbers
        // from 16778216 up are refused.
        const uint64_t recordLimit = FDesc.Count + kRecordNumberSlack;
        for (uint64_t i = 0; i < FDesc.Count; ++i) {
            const uint8_t flags = Col(kFlags).Byte();
            const uint64_t back = Col(kParent).Number();
            // The first entry must have distance 0 and the others must not, and none may reach
            // back past the first. Entry 7 with distance 3 lies in entry 4; a distance of 8 is
            // refused before it could index outside records.
            if ((i == 0) != (back == 0) || back > i) return false;
            TMFT_RECORD* parent = i == 0 ? nullptr : records[i - back];
            if (parent && !parent->IsFolder()) return false;
            name.clear();
            if (!Col(kNames).Name(Col(kNameLengths).Number(), name)) return false;
            TMFT_RECORD* r = FTable.Store().NewRecord();
            records[i] = r;
            r->Filename = FTable.Store().CopyName(name.data(), name.size());
            // The field stops at 255 while CopyName gets the full length. The writer's NameOf
            // takes 255 as the sign to look for the terminating zero instead.
            r->FilenameLen = static_cast<uint8_t>(std::min<size_t>(name.size(), 255));
            r->ParentMFTRec = parent;
            r->FileSize = Col(kSizes).Number();
            r->AllocSize = Col(kAllocations).Number();
            // Undoes the writer's exclusive-or: time held the previous entry's bits and now holds
            // this one's, which the next entry builds on. A stored 0 means the same time as
            // before.
            time ^= Col(kTimes).Number();
            std::memcpy(&r->ModifiedDate, &time, sizeof time);
            r->DOSAttrib = static_cast<uint32_t>(Col(kAttributes).Number());
            r->FileRecFlags = static_cast<uint16_t>(Col(kRecordFlags).Number());
            r->HardLinkCount = static_cast<uint16_t>(Col(kHardLinks).Number());
            r->DoNotCountFlag = (flags & kCountedElsewhere) != 0;
            // The flags byte decides whether this is a folder, whatever the directory bit in the
            // record flags column said.
            if ((flags & kFolder) != 0) r->FileRecFlags |= kRecDirectory;
            else r->FileRecFlags &= ~kRecDirectory;
            const bool known = (flags & kHasIdentity) != 0;
            // Entries without an identity have nothing in these three columns, so reading them
            // regardless would shift the values of all later entries.
            if (known) {
                id.Device += static_cast<uint64_t>(Unzigzag(Col(kDevices).Number()));
                // Unsigned addition lets negative differences work: after 10, a difference of -3
                // gives 7. The mask drops whatever a wrapped sum leaves above 48 bits.
                low = (low + static_cast<uint64_t>(Unzigzag(Col(kIds).Number()))) & kLowMask;
                const uint64_t top = Col(kIdTops).Number();
                // A larger value would lose bits in the shift below and pass for a different
                // identity.
                if (top > 0xFFFF) return false;
                id.Id = top << 48 | low;
            } else {
                // The next entry with an identity then takes its differences from zero, not from
                // the last known one.
                id = TEntryIdentity{};
                low = 0;
            }
            if (FDesc.ByRecord) {
                // Here the low bits are the record number itself, so an entry without an identity
                // can't be numbered.
                if (!known || low >= recordLimit) return false;
                r->RecNo = low;
                FTable.SetSequence(low, static_cast<uint16_t>(id.Id >> 48));
            } else {
                // Numbers follow the stored order: entry 0 gets 5, entry 1 gets 24, entry 2 gets
                // 25.
                r->RecNo = i == 0 ? kRootRecNo : kFirstRecNo + i - 1;
                if (known) FTable.SetIdentity(r->RecNo, id);
            }
            r->ParentRec = parent ? parent->RecNo : 0;
            if ((flags & kWalkedLink) != 0)
                FTable.AddWalkedLink(r->RecNo, TWalkedLink{id.Id, static_cast<uint32_t>(Col(kLinkCounts).Number())});
            if (r->IsFolder()) FTable.AddToDirList(r);
            FTable.AddToFileList(r);
        }
        // The writer asks KeepsIdentities which of the two numberings to store, so this matters
        // when the table is written again.
        if (!FDesc.ByRecord) FTable.KeepIdentities();
        // Reads in the loop aren't checked one by one; a column that ran short shows here, as does
        // one with values left over.
        for (const TColumnReader& c : FColumns)
            if (c.Bad || !c.AtEnd()) return false;
        return records[0]->IsFolder() && records[0]->RecNo == kRootRecNo;
    }

private:
    TColumnReader& Col(TColumn c) { return FColumns[static_cast<size_t>(c)]; }

    const TDescription& FDesc;
    TFileTable& FTable;
    std::array<TColumnReader, kColumnCount> FColumns{};
};

bool Decode(std::string_view bytes, TFileTable& table, TSnapshotInfo& info, std::string& error) {
    const auto* head = reinterpret_cast<const uint8_t*>(bytes.data());
    if (!StartsLikeSnapshot(head, bytes.size())) return error = kDamaged, false;
    uint32_t version = 0;
    uint32_t descriptionBytes = 0;
    if (!CheckHead(head, version, descriptionBytes, error)) return false;
    TDescription description;
    // StartsLikeSnapshot has already made sure of kHeadSize bytes, so the subtraction can't wrap.
    if (bytes.size() - kHeadSize < descriptionBytes ||
        !ReadDescription(bytes.substr(kHeadSize, descriptionBytes), version, description))
        return error = kDamaged, false;
    std::string content;
    TSnapshotDecoder decoder(description, table);
    if (!Decompress(bytes.substr(kHeadSize + descriptionBytes), content) || !decoder.ReadColumns(content))
        return error = kDamaged, false;
    if (!decoder.Enter()) return error = kDamaged, false;
    info = description.Info;
    return true;
}

// Keeps the traits read when the snapshot was opened, so they can be asked for before any scan.
// Scan then reads the file again from its start.
class TSnapshotSource final : public TScanSource {
public:
    TSnapshotSource(std::unique_ptr<TByteSource> file, const std::string& target, const TSnapshotInfo& info)
        : FFile(std::move(file)), FTarget(target) {
        // A kept result: its paths are another time's, so nothing acts on them.
        FTraits.Separator = info.Traits.Separator;
        FTraits.RootName = info.Traits.RootName;
        FTraits.PosixNames = info.Traits.PosixNames;
        FTraits.VolumeSerial = info.Traits.VolumeSerial;
    }
    const TScanTraits& Traits() const override { return FTraits; }
    const std::string& Target() const override { return FTarget; }

    void Scan(TFileTable& table, TScanJob& job) override {
        table.Clear();
        std::string bytes;
        std::string failure;
        try {
            bytes.resize(FFile->Size());
        } catch (const std::bad_alloc&) {
            return job.Fail("Cannot read the snapshot " + FTarget + ": it does not fit into memory");
        }
        // A failed read without a message of its own is reported as a damaged or cut file.
        if (!ReadWhole(*FFile, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0, failure))
            return job.Fail("Cannot read the snapshot " + FTarget + ": " + (failure.empty() ? kDamaged : failure));
        if (job.OnProgress) job.OnProgress(50, 0, 0);
        TSnapshotInfo info;
        std::string error;
        if (!DecodeSnapshot(bytes, table, info, error)) return job.Fail("Cannot read the snapshot " + FTarget + ": " + error);
        if (job.OnProgress) job.OnProgress(100, table.FileCount(), table.DirCount());
    }

private:
    std::unique_ptr<TByteSource> FFile;
    std::string FTarget;
    TScanTraits FTraits;
};

}  // namespace

bool StartsLikeSnapshot(const uint8_t* head, size_t size) {
    // The size is tested first, so a short buffer is never compared past its end.
    return size >= kHeadSize && std::equal(kMagic, kMagic + sizeof kMagic, head);
}

bool DecodeSnapshot(std::string_view bytes, TFileTable& table, TSnapshotInfo& info, std::string& error) {
    table.Clear();
    try {
        if (Decode(bytes, table, info, error)) return true;
    } catch (const std::bad_alloc&) {
        error = "the snapshot does not fit into memory";
    }
    // Entries may have been entered before the fault was found, or before memory ran out.
    table.Clear();
    return false;
}

std::unique_ptr<TScanSource> OpenSnapshotSource(std::unique_ptr<TByteSource> file, const std::string& target,
                                                std::string& error) {
    uint8_t head[kHeadSize];
    std::string failure;
    uint32_t version = 0;
    uint32_t descriptionBytes = 0;
    // Only the head and the description are read here; the columns wait for Scan. CheckHead runs
    // only once the head has been filled.
    if (!ReadWhole(*file, head, sizeof head, 0, failure) || !CheckHead(head, version, descriptionBytes, error)) {
        if (error.empty()) error = failure.empty() ? kDamaged : failure;
        error = "Cannot read the snapshot " + target + ": " + error;
        return nullptr;
    }
    std::string bytes(descriptionBytes, '\0');
    TDescription description;
    if (!ReadWhole(*file, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), kHeadSize, failure) ||
        !ReadDescription(bytes, version, description)) {
        error = "Cannot read the snapshot " + target + ": " + (failure.empty() ? kDamaged : failure);
        return nullptr;
    }
    return std::make_unique<TSnapshotSource>(std::move(file), target, description.Info);
}

}  // namespace dorvale
