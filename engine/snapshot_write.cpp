// Writing snapshots: the table in tree order, column by column, compressed as one zstd frame.
#include <zstd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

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

void PutDouble(std::string& out, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(bits >> (8 * i)));
}

struct TOpenFolder {
    const TMFT_RECORD* Record;
    uint64_t Index;
};

class TColumnWriter {
public:
    explicit TColumnWriter(const TFileTable& table) : FTable(table) {}

    // False when the table is not in tree order (an entry's folder is not among those open).
    bool Add(const TMFT_RECORD& r) {
        while (!FOpen.empty() && FOpen.back().Record != r.ParentMFTRec) FOpen.pop_back();
        if (FCount == 0 ? r.ParentMFTRec != nullptr : FOpen.empty()) return false;
        const TEntryIdentity id = FTable.IdentityOf(r);
        const TWalkedLink* link = FTable.WalkedLink(r);
        uint8_t flags = 0;
        if (r.IsFolder()) flags |= kFolder;
        if (r.DoNotCountFlag) flags |= kCountedElsewhere;
        if (link) flags |= kWalkedLink;
        // An MFT result's record numbers are its identities, record 0 among them.
        const bool known = id.Id != 0 || !FTable.KeepsIdentities();
        if (known) flags |= kHasIdentity;
        Col(kFlags).push_back(static_cast<char>(flags));
        PutNumber(Col(kParent), FOpen.empty() ? 0 : FCount - FOpen.back().Index);
        const size_t before = Col(kNames).size();
        PutName(Col(kNames), std::u16string_view(r.Filename ? r.Filename : u""));
        PutNumber(Col(kNameLengths), Col(kNames).size() - before);
        PutNumber(Col(kSizes), r.FileSize);
        PutNumber(Col(kAllocations), r.AllocSize);
        PutDouble(Col(kTimes), r.ModifiedDate);
        PutNumber(Col(kAttributes), r.DOSAttrib);
        PutNumber(Col(kRecordFlags), r.FileRecFlags);
        PutNumber(Col(kHardLinks), r.HardLinkCount);
        if (known) {
            PutNumber(Col(kDevices), Zigzag(static_cast<int64_t>(id.Device - FLastId.Device)));
            PutNumber(Col(kIds), Zigzag(static_cast<int64_t>(id.Id - FLastId.Id)));
            FLastId = id;
        }
        if (link) PutNumber(Col(kLinkCounts), link->LinkCount);
        if (r.IsFolder()) FOpen.push_back({&r, FCount});
        ++FCount;
        return true;
    }

    uint64_t Count() const { return FCount; }

    std::string Description(const TSnapshotInfo& info, bool numberedByRecord) const {
        std::string out;
        PutNumber(out, FCount);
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
        PutNumber(out, Zigzag(info.ScanTime));
        return out;
    }

    // Each column with its length before it.
    std::string Columns() const {
        size_t total = 0;
        for (const std::string& c : FColumns) total += c.size() + 10;
        std::string out;
        out.reserve(total);
        for (const std::string& c : FColumns) {
            PutNumber(out, c.size());
            out += c;
        }
        return out;
    }

private:
    static std::string NameBytes(const std::u16string& name) {
        std::string bytes;
        PutName(bytes, name);
        return bytes;
    }
    std::string& Col(TColumn c) { return FColumns[static_cast<size_t>(c)]; }

    const TFileTable& FTable;
    std::array<std::string, kColumnCount> FColumns;
    std::vector<TOpenFolder> FOpen;
    TEntryIdentity FLastId;
    uint64_t FCount = 0;
};

// Appends `content` to `bytes` as one zstd frame with its checksum.
bool Compress(const std::string& content, std::string& bytes, std::string& error) {
    ZSTD_CCtx* cctx = ZSTD_createCCtx();
    if (!cctx) return error = "Cannot compress the snapshot: out of memory", false;
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_compressionLevel, kCompressionLevel);
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_checksumFlag, 1);
    // Ignored where the library was built without threads.
    ZSTD_CCtx_setParameter(cctx, ZSTD_c_nbWorkers, static_cast<int>(std::thread::hardware_concurrency()));
    const size_t start = bytes.size();
    bytes.resize(start + ZSTD_compressBound(content.size()));
    const size_t n = ZSTD_compress2(cctx, bytes.data() + start, bytes.size() - start, content.data(), content.size());
    ZSTD_freeCCtx(cctx);
    if (ZSTD_isError(n)) return error = std::string("Cannot compress the snapshot: ") + ZSTD_getErrorName(n), false;
    bytes.resize(start + n);
    return true;
}

}  // namespace

bool EncodeSnapshot(const TFileTable& table, const TSnapshotInfo& info, std::string& bytes, std::string& error) {
    TColumnWriter columns(table);
    for (const TMFT_RECORD* r : table.FileList()) {
        if (!r || r->Deleted) continue;
        if (!columns.Add(*r)) return error = "Cannot keep the result: it is not in tree order", false;
    }
    if (columns.Count() == 0) return error = "Cannot keep the result: it has no root folder", false;
    bytes.assign(kMagic, sizeof kMagic);
    PutU32(bytes, kFormatVersion);
    PutU32(bytes, 0);
    if (!Compress(columns.Description(info, !table.KeepsIdentities()), bytes, error)) return false;
    const size_t descriptionBytes = bytes.size() - kHeadSize;
    if (descriptionBytes > kMaxDescriptionBytes) return error = "Cannot keep the result: its target's name is too long", false;
    for (int i = 0; i < 4; ++i) bytes[sizeof kMagic + 4 + i] = static_cast<char>(descriptionBytes >> (8 * i));
    return Compress(columns.Columns(), bytes, error);
}

bool WriteSnapshot(const TFileTable& table, const TSnapshotInfo& info, const std::string& output, std::string& error) {
    std::string bytes;
    if (!EncodeSnapshot(table, info, bytes, error)) return false;
    TTemporaryOutput file;
    if (!file.Create(output)) return error = "Could not create a file beside " + output + ": " + SystemMessage(errno), false;
    int err = WriteFully(file.Descriptor(), bytes.data(), bytes.size());
    if (err == 0) err = file.SyncAndClose();
    if (err == 0) err = file.Publish(output, true);
    if (err != 0) return error = "Could not write " + output + ": " + SystemMessage(err), false;
    return true;
}

}  // namespace dorvale
