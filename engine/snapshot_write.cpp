// Writing snapshots: the table cut into parts whose columns are made on threads of their own,
// then streamed part by part into one zstd frame.
#include <zstd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include "parallel_ranges.h"
#include "platform/byte_source.h"
#include "platform/fd_output.h"
#include "platform/temporary_output.h"
#include "snapshot.h"
#include "snapshot_codec.h"
#include "snapshot_columns.h"

namespace dorvale {

namespace {

using namespace snapshot;

// Speed matters more than the last few bytes: a snapshot is written after every scan.
constexpr int kCompressionLevel = 1;
// Tree order visits the records far from the order they were made in.
constexpr size_t kAhead = 32;
// A fixed number, whatever the number of threads: RunInParts callers step through the parts, so
// fewer threads take several each.
constexpr size_t kParts = 8;

// Counting in CutIntoParts and numbering in TPartWriter::Run must leave out the same slots, or the
// entry numbers of later parts would shift.
bool Kept(const TMFT_RECORD* r) { return r && !r->Deleted; }

uint64_t BitsOf(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// Only a root's name can be longer than its length field says.
std::u16string_view NameOf(const TMFT_RECORD& r) {
    if (!r.Filename) return {};
    // Below 255 the field is the length; at 255 the name may go on, so its terminating zero is
    // looked for.
    return r.FilenameLen < 255 ? std::u16string_view(r.Filename, r.FilenameLen) : std::u16string_view(r.Filename);
}

constexpr int kLowBits = 48;

uint64_t LowBits(uint64_t id) { return id & ((uint64_t{1} << kLowBits) - 1); }

using TFolderIndex = std::unordered_map<const TMFT_RECORD*, uint64_t>;

// One part of the list: [Begin, End) of the table's list, its entries numbered from First.
struct TPart {
    size_t Begin = 0;
    size_t End = 0;
    uint64_t First = 0;
    uint64_t Kept = 0;
    // The part's First isn't known while the parts are being counted side by side, so
    // EncodeSnapshot adds it when it builds the index.
    std::vector<std::pair<const TMFT_RECORD*, uint64_t>> Folders;  // with their numbers within the part
    std::array<std::string, kColumnCount> Columns;
    // Cleared by the part's own thread at the first misplaced entry and looked at only after all
    // the parts have run.
    bool Ordered = true;
};

// Makes the columns of one part. The table and the folder index are shared between threads and
// only read; what is written goes to this writer's own part, so no locking is needed.
class TPartWriter {
public:
    TPartWriter(const TFileTable& table, const TFolderIndex& folders, TPart& part)
        : FTable(table), FFolders(folders), FPart(part) {}

    void Run() {
        const std::vector<TMFT_RECORD*>& list = FTable.FileList();
        // The differences run on from the entry before the part.
        for (size_t i = FPart.Begin; i-- > 0;)
            if (Kept(list[i])) {
                // The reader keeps one running identity and time across the whole list and knows
                // nothing of parts. Starting from the last kept entry before this part makes the
                // joined columns equal to those of a single run; with no such entry both stay at
                // zero.
                FLastId = FTable.IdentityOf(*list[i]);
                FLastTime = BitsOf(list[i]->ModifiedDate);
                break;
            }
        uint64_t n = FPart.First;
        for (size_t i = FPart.Begin; i < FPart.End && FPart.Ordered; ++i) {
            // The record is fetched 32 slots ahead and its name only 16 ahead, because finding the
            // name's address already needs the record.
            if (i + kAhead < FPart.End && list[i + kAhead]) __builtin_prefetch(list[i + kAhead]);
            if (i + kAhead / 2 < FPart.End && list[i + kAhead / 2]) __builtin_prefetch(list[i + kAhead / 2]->Filename);
            if (Kept(list[i])) Add(*list[i], n++);
        }
    }

private:
    // The number of `r`'s folder: mostly one of the folders open above it, else looked up.
    bool ParentOf(const TMFT_RECORD& r, uint64_t& parent) {
        while (!FOpen.empty() && FOpen.back().first != r.ParentMFTRec) FOpen.pop_back();
        // The folders dropped above are taken as finished, as they are in tree order. One dropped
        // too early costs a lookup, not a wrong number.
        if (!FOpen.empty()) return parent = FOpen.back().second, true;
        // Reached by a part's first entries, whose folder may lie in an earlier part. A record
        // without a folder, or with one that isn't kept, isn't in the index and fails.
        const auto it = FFolders.find(r.ParentMFTRec);
        if (it == FFolders.end()) return false;
        // Put back on the stack so that the next entries of the same folder need no lookup.
        FOpen.emplace_back(it->first, it->second);
        return parent = it->second, true;
    }

    void Add(const TMFT_RECORD& r, uint64_t n) {
        uint64_t parent = 0;
        // Only the first entry has no folder, and every folder comes before its contents.
        if (n == 0 ? r.ParentMFTRec != nullptr : !ParentOf(r, parent) || parent >= n) {
            // Covers a first entry that has a folder, a later one whose folder isn't found, and a
            // folder numbered after its content, such as entry 4 in folder 9. Nothing of the entry
            // goes into the columns, and Run stops.
            FPart.Ordered = false;
            return;
        }
        const TEntryIdentity id = FTable.IdentityOf(r);
        const TWalkedLink* link = FTable.WalkedLink(r);
        // An MFT result's record numbers are its identities, record 0 among them.
        const bool known = id.Id != 0 || !FTable.KeepsIdentities();
        // These bits tell the reader which of the optional columns hold a value for this entry, so
        // they have to agree with the conditions on the writes below.
        uint8_t flags = 0;
        if (r.IsFolder()) flags |= kFolder;
        if (r.DoNotCountFlag) flags |= kCountedElsewhere;
        if (link) flags |= kWalkedLink;
        if (known) flags |= kHasIdentity;
        Col(kFlags).push_back(static_cast<char>(flags));
        // Stored as a distance: entry 10 in folder 8 gives 2. The root gives 0, which no other
        // entry can, since its folder's number is smaller than its own.
        PutNumber(Col(kParent), n - parent);
        const size_t before = Col(kNames).size();
        PutName(Col(kNames), NameOf(r));
        // Measured from what PutName appended, because the reader needs the stored bytes and not
        // the count of 16-bit units.
        PutNumber(Col(kNameLengths), Col(kNames).size() - before);
        PutNumber(Col(kSizes), r.FileSize);
        PutNumber(Col(kAllocations), r.AllocSize);
        // Times close to the one before share their sign, exponent and leading digits.
        const uint64_t time = BitsOf(r.ModifiedDate);
        PutNumber(Col(kTimes), time ^ FLastTime);
        FLastTime = time;
        PutNumber(Col(kAttributes), r.DOSAttrib);
        PutNumber(Col(kRecordFlags), r.FileRecFlags);
        PutNumber(Col(kHardLinks), r.HardLinkCount);
        if (known) {
            // The unsigned difference wraps and the cast makes it signed: device 5 after 7 gives
            // -2. The reader's unsigned addition turns it back.
            PutNumber(Col(kDevices), Zigzag(static_cast<int64_t>(id.Device - FLastId.Device)));
            // Both sides are cut to 48 bits first, so the difference fits a signed number and a
            // change in the top bits doesn't disturb it.
            PutNumber(Col(kIds), Zigzag(static_cast<int64_t>(LowBits(id.Id) - LowBits(FLastId.Id))));
            PutNumber(Col(kIdTops), id.Id >> kLowBits);
        }
        // Done for entries without an identity too: their Id is 0, so the next low bits are
        // counted from 0, as the reader does.
        FLastId = id;
        if (link) PutNumber(Col(kLinkCounts), link->LinkCount);
        // Pushed only after its own folder was looked up; its contents, coming next in tree order,
        // then find it on top.
        if (r.IsFolder()) FOpen.emplace_back(&r, n);
    }

    std::string& Col(TColumn c) { return FPart.Columns[static_cast<size_t>(c)]; }

    const TFileTable& FTable;
    const TFolderIndex& FFolders;
    TPart& FPart;
    // The folders from the outermost down to the current one, with their entry numbers; ParentOf
    // pops it and Add pushes to it.
    std::vector<std::pair<const TMFT_RECORD*, uint64_t>> FOpen;
    TEntryIdentity FLastId;
    uint64_t FLastTime = 0;
};

// The parts of the list, each with its entries counted and its folders found.
std::vector<TPart> CutIntoParts(const std::vector<TMFT_RECORD*>& list) {
    std::vector<TPart> parts(kParts);
    for (size_t p = 0; p < kParts; ++p) {
        // Each part ends where the next begins, so no slot is missed or taken twice. A list of 10
        // is cut at 0, 1, 2, 3, 5, 6, 7, 8 and 10; a list shorter than kParts leaves some parts
        // empty.
        parts[p].Begin = list.size() * p / kParts;
        parts[p].End = list.size() * (p + 1) / kParts;
    }
    RunInParts(kParts, [&](size_t part, size_t count) {
        // With 3 threads, the first takes parts 0, 3 and 6, the second 1, 4 and 7, the third 2 and
        // 5.
        for (size_t p = part; p < kParts; p += count)
            for (size_t i = parts[p].Begin; i < parts[p].End; ++i) {
                if (i + kAhead < parts[p].End && list[i + kAhead]) __builtin_prefetch(list[i + kAhead]);
                if (!Kept(list[i])) continue;
                if (list[i]->IsFolder()) parts[p].Folders.emplace_back(list[i], parts[p].Kept);
                ++parts[p].Kept;
            }
    });
    // Needs the counts of all earlier parts, so it runs after the threads: parts keeping 3, 5 and
    // 2 entries start at 0, 3 and 8.
    for (size_t p = 1; p < kParts; ++p) parts[p].First = parts[p - 1].First + parts[p - 1].Kept;
    return parts;
}

std::string NameBytes(const std::u16string& name) {
    std::string bytes;
    PutName(bytes, name);
    return bytes;
}

// The order of the fields is the format: ReadDescription takes them back one by one, with no tags
// to tell them apart.
std::string Description(const TSnapshotInfo& info, uint64_t count, bool numberedByRecord) {
    std::string out;
    PutNumber(out, count);
    uint8_t flags = 0;
    if (numberedByRecord) flags |= kNumberedByRecord;
    if (info.Traits.PosixNames) flags |= kPosixNames;
    out.push_back(static_cast<char>(flags));
    PutNumber(out, info.Traits.Separator);
    const std::string root = NameBytes(info.Traits.RootName);
    PutNumber(out, root.size());
    out += root;
    PutNumber(out, info.Target.size());
    out += info.Target;
    PutNumber(out, Zigzag(info.ScanTimeMs));
    // Comes last because formats before kFirstWithSerial end without it.
    PutNumber(out, static_cast<uint64_t>(info.Traits.VolumeSerial));
    return out;
}

// Appends the pieces to `bytes` as one zstd frame with its size and checksum.
class TFrameWriter {
public:
    explicit TFrameWriter(std::string& bytes) : FBytes(bytes), FContext(ZSTD_createCCtx()) {}
    ~TFrameWriter() { ZSTD_freeCCtx(FContext); }
    // A copy would free the same context twice.
    TFrameWriter(const TFrameWriter&) = delete;
    TFrameWriter& operator=(const TFrameWriter&) = delete;

    // Has to succeed before Put or End. It is also where a context that couldn't be created is
    // reported.
    bool Start(size_t contentSize, int workers) {
        if (!FContext) return Failed("out of memory");
        ZSTD_CCtx_setParameter(FContext, ZSTD_c_compressionLevel, kCompressionLevel);
        ZSTD_CCtx_setParameter(FContext, ZSTD_c_checksumFlag, 1);
        // Ignored where the library was built without threads.
        if (workers > 1) ZSTD_CCtx_setParameter(FContext, ZSTD_c_nbWorkers, workers);
        // Puts the content size into the frame's header, without which Decompress refuses it. The
        // pieces must add up to exactly this size, or zstd fails the frame at its end.
        ZSTD_CCtx_setPledgedSrcSize(FContext, contentSize);
        // Room for the worst case up front spares Feed from moving the bytes each time it grows
        // them.
        FBytes.reserve(FBytes.size() + ZSTD_compressBound(contentSize));
        return true;
    }
    bool Put(std::string_view piece) { return Feed(piece, ZSTD_e_continue); }
    bool End() { return Feed({}, ZSTD_e_end); }
    const std::string& Error() const { return FError; }

private:
    // Lets zstd write straight into the end of the output: the string is grown by a stretch of
    // room, then cut back to what was really written, and again until the piece is done.
    bool Feed(std::string_view piece, ZSTD_EndDirective mode) {
        ZSTD_inBuffer in{piece.data(), piece.size(), 0};
        for (;;) {
            const size_t start = FBytes.size();
            const size_t room = std::max<size_t>(ZSTD_CStreamOutSize(), in.size - in.pos);
            FBytes.resize(start + room);
            ZSTD_outBuffer out{FBytes.data() + start, room, 0};
            const size_t left = ZSTD_compressStream2(FContext, &out, &in, mode);
            FBytes.resize(start + out.pos);
            if (ZSTD_isError(left)) return Failed(ZSTD_getErrorName(left));
            // While pieces follow, it is enough that zstd took all the input; it may hold some
            // back. At the end it must be called until nothing is left to flush.
            if (mode == ZSTD_e_end ? left == 0 : in.pos == in.size) return true;
        }
    }
    bool Failed(const std::string& why) {
        FError = "Cannot compress the snapshot: " + why;
        return false;
    }

    std::string& FBytes;
    ZSTD_CCtx* FContext;
    std::string FError;
};

bool Compress(std::string_view content, std::string& bytes, int workers, std::string& error) {
    TFrameWriter frame(bytes);
    if (frame.Start(content.size(), workers) && frame.Put(content) && frame.End()) return true;
    return error = frame.Error(), false;
}

// Each column's length, then the column, its parts one after another.
bool CompressColumns(const std::vector<TPart>& parts, std::string& bytes, std::string& error) {
    // The lengths are made before anything is compressed, since they count towards the total that
    // Start needs.
    std::array<std::string, kColumnCount> lengths;
    size_t total = 0;
    for (size_t c = 0; c < kColumnCount; ++c) {
        size_t size = 0;
        for (const TPart& part : parts) size += part.Columns[c].size();
        PutNumber(lengths[c], size);
        total += lengths[c].size() + size;
    }
    TFrameWriter frame(bytes);
    // May be 0 where the number of processors isn't known; Start then sets no workers.
    bool ok = frame.Start(total, static_cast<int>(std::thread::hardware_concurrency()));
    for (size_t c = 0; c < kColumnCount && ok; ++c) {
        ok = frame.Put(lengths[c]);
        // With the parts of a column fed back to back, the reader sees one unbroken stretch and no
        // trace of the cutting.
        for (const TPart& part : parts) ok = ok && frame.Put(part.Columns[c]);
    }
    if (ok && frame.End()) return true;
    return error = frame.Error(), false;
}

}  // namespace

bool EncodeSnapshot(const TFileTable& table, const TSnapshotInfo& info, std::string& bytes, std::string& error) {
    const std::vector<TMFT_RECORD*>& list = table.FileList();
    std::vector<TPart> parts = CutIntoParts(list);
    const uint64_t count = parts.back().First + parts.back().Kept;
    // No kept entry at all leaves nothing that could be the root, and the reader refuses a count
    // of 0.
    if (count == 0) return error = "Cannot keep the result: it has no root folder", false;
    TFolderIndex folders;
    size_t folderCount = 0;
    for (const TPart& part : parts) folderCount += part.Folders.size();
    folders.reserve(folderCount);
    // The index has to be complete before the writers start, because an entry's folder may be in
    // any earlier part.
    for (const TPart& part : parts)
        for (const auto& [record, n] : part.Folders) folders.emplace(record, part.First + n);
    RunInParts(kParts, [&](size_t part, size_t partsRun) {
        for (size_t p = part; p < kParts; p += partsRun) TPartWriter(table, folders, parts[p]).Run();
    });
    for (const TPart& part : parts)
        if (!part.Ordered) return error = "Cannot keep the result: an entry comes before its folder", false;
    bytes.assign(kMagic, sizeof kMagic);
    PutU32(bytes, kFormatVersion);
    // Holds the place of the description's length, known only once it has been compressed; the
    // loop below fills it in, lowest byte first. A length of 300 becomes 44, 1, 0, 0.
    PutU32(bytes, 0);
    if (!Compress(Description(info, count, !table.KeepsIdentities()), bytes, 1, error)) return false;
    const size_t descriptionBytes = bytes.size() - kHeadSize;
    // The reader applies the same limit, so a longer description would make a snapshot it refuses.
    if (descriptionBytes > kMaxDescriptionBytes) return error = "Cannot keep the result: its target's name is too long", false;
    for (int i = 0; i < 4; ++i) bytes[sizeof kMagic + 4 + i] = static_cast<char>(descriptionBytes >> (8 * i));
    return CompressColumns(parts, bytes, error);
}

// Encodes everything in memory before a file is created, so a result that can't be encoded leaves
// the disk untouched.
bool WriteSnapshot(const TFileTable& table, const TSnapshotInfo& info, const std::string& output, std::string& error) {
    std::string bytes;
    if (!EncodeSnapshot(table, info, bytes, error)) return false;
    TTemporaryOutput file;
    if (!file.Create(output)) return error = "Could not create a file beside " + output + ": " + SystemMessage(errno), false;
    int err = WriteFully(file.Descriptor(), bytes.data(), bytes.size());
    // Each step runs only if the one before succeeded, so a file whose writing or syncing failed
    // is never published under the output's name.
    if (err == 0) err = file.SyncAndClose();
    if (err == 0) err = file.Publish(output, true);
    if (err != 0) return error = "Could not write " + output + ": " + SystemMessage(err), false;
    return true;
}

}  // namespace dorvale
