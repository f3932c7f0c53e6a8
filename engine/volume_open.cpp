// Creating scanners: the common steps, live volumes and images, and the record query.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "le_bytes.h"
#include "mft_mapping.h"
#include "mft_record_query.h"
#include "ntfs_files.h"
#include "platform/byte_source.h"
#include "record_parse.h"
#include "scan_sources.h"
#include "whole_read.h"

namespace dorvale {

namespace {

constexpr int kFirstRecords = 16;

}  // namespace

TNTFS_FILES::TNTFS_FILES(const std::string& source) : FSource(source) {}

TNTFS_FILES::~TNTFS_FILES() {
    FreeAllRecords();
    CloseSource();
}

// A later error replaces an earlier one, and only the first 255 bytes of the message are kept.
void TNTFS_FILES::SetError(const std::string& message) {
    WasError = true;
    ErrorMEssage = message.substr(0, 255);
}

std::unique_ptr<TNTFS_FILES> TNTFS_FILES::Create(const std::string& source, std::string& error,
                                                 const TCreateOptions& options) {
    TScanSourceOptions sourceOptions;
    sourceOptions.Choice = TSourceChoice::Mft;
    sourceOptions.UseRecordQuery = options.UseRecordQuery;
    auto opened = OpenScanSource(source, sourceOptions, error);
    return opened ? FromSource(std::move(opened)) : nullptr;
}

// An MFT source already owns a complete scanner, which is released to the caller while the emptied
// source is destroyed on return. For another kind, a new scanner takes ownership of the source,
// and ReadThroughSource scans through it later.
std::unique_ptr<TNTFS_FILES> TNTFS_FILES::FromSource(std::unique_ptr<TScanSource> source) {
    if (auto* mft = dynamic_cast<TMftSource*>(source.get())) return mft->ReleaseScanner();
    std::unique_ptr<TNTFS_FILES> s(new TNTFS_FILES(source->Target()));
    s->FScanSource = std::move(source);
    return s;
}

void TNTFS_FILES::ReadThroughSource() {
    TScanJob job;
    job.OnProgress = OnProgress;
    // The job borrows this scanner's own flag, so a cancel set here reaches the source while it
    // scans.
    job.Cancel = &FCancelled;
    FScanSource->Scan(*FTable, job);
    Warnings.insert(Warnings.end(), job.Warnings.begin(), job.Warnings.end());
    if (job.Failed) SetError(job.Error);
}

// The scanner and its decoder must point at the same table, so both are switched here and nowhere
// else in these methods.
void TNTFS_FILES::UseTable(TFileTable& table) {
    FTable = &table;
    FDecoder.UseTable(table);
    table.SetRootName(FTraits.RootName);
}

void TNTFS_FILES::ReadInto(TFileTable& table, TScanJob& job) {
    // Whatever ends the read, the caller's table is the caller's again.
    struct TGiveBack {
        TNTFS_FILES& Scanner;
        ~TGiveBack() {
            Scanner.FDecoder.ClearDeferred();
            // The flag belongs to the caller's job, so the pointer must not outlive this call.
            Scanner.FSharedCancel = nullptr;
            Scanner.OnProgress = nullptr;
            Scanner.UseTable(Scanner.FOwnTable);
        }
    };
    UseTable(table);
    OnProgress = job.OnProgress;
    FSharedCancel = job.Cancel;
    {
        // The inner block ends the guard's life before the results are copied to the job, and its
        // destructor also runs if ProcessMFTRecords throws.
        const TGiveBack giveBack{*this};
        ProcessMFTRecords();
    }
    // The list also holds warnings from opening, such as the fallback to the default upper-case
    // table.
    job.Warnings.insert(job.Warnings.end(), Warnings.begin(), Warnings.end());
    if (WasError) job.Fail(ErrorMEssage);
}

std::unique_ptr<TNTFS_FILES> TNTFS_FILES::CreateVolume(std::unique_ptr<TByteSource> volume,
                                                       const std::string& source,
                                                       const std::u16string& rootName,
                                                       char16_t pathSeparator, std::string& error,
                                                       const TCreateOptions& options) {
    std::unique_ptr<TNTFS_FILES> s(new TNTFS_FILES(source));
    s->FUseReadMFTFunction = options.UseRecordQuery;
    s->FVolume = std::move(volume);
    s->FTraits.RootName = rootName;
    s->FTraits.Separator = pathSeparator;
    // A volume is read at its mount point, or it is an unmounted device or image.
    s->FTraits.MountedHere = pathSeparator == u'/';
    s->FTraits.CanBeDumped = true;
    s->FOwnTable.SetRootName(rootName);
    // On failure the scanner is destroyed here, and the volume it took over goes with it; the
    // caller gets null and the reason in `error`.
    if (!s->OpenVolume(error)) return nullptr;
    return s;
}

// Each step feeds the next: the boot sector gives the record and cluster sizes, these locate
// record 0, and record 0 gives the runs of $MFT. Reading $UpCase comes after the merge and the
// record query because it looks for its record through the runs first and falls back on the query.
bool TNTFS_FILES::OpenVolume(std::string& error) {
    uint8_t boot[512] = {};
    std::string failure;
    if (!ReadWhole(*FVolume, boot, sizeof boot, 0, failure) || !ParseBootSector(boot, sizeof boot, FVolData)) {
        // An empty `failure` means that the source ended early or that the bytes arrived but did
        // not parse as a boot sector; both are reported as not NTFS.
        error = "Could not get volume data for " + FSource + ", Error: " +
                (failure.empty() ? "not an NTFS volume" : failure);
        return false;
    }
    FTraits.VolumeSerial = FVolData.VolumeSerialNumber;
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    const uint32_t C = FVolData.BytesPerCluster;
    // The buffer starts zeroed, so records that a short read does not reach stay zero. With R =
    // 1024 it holds 16 * 1024 = 16384 bytes.
    std::vector<uint8_t> first(static_cast<size_t>(kFirstRecords) * R, 0);
    const uint64_t mftStart = static_cast<uint64_t>(FVolData.MftStartLcn) * C;
    // Only record 0 is indispensable, so a system error matters here only when fewer than R bytes
    // arrived. If the source simply ended, the decoding below decides.
    if (ReadNaming(*FVolume, first.data(), first.size(), mftStart, failure) < R && !failure.empty()) {
        error = "Could not read the first MFT record of " + FSource + ", Error: " + failure;
        return false;
    }
    std::vector<TMFT_RECORD> links;
    if (!DecodeFileRecord(first.data(), FMFT, 0, links, true, false)) {
        error = "Could not decode first MFT record!";
        return false;
    }
    const std::vector<uint8_t> record0(first.begin(), first.begin() + R);
    // Records can exist only within $MFT's data and the volume, whatever record 0 claims.
    const uint64_t valid = std::min({UnnamedDataInitializedSize(record0.data(), R), FMFT.FileSize,
                                     FVolume->Size()});
    FVolData.MftValidDataLength = static_cast<int64_t>(valid);
    MergeMftExtensions(first.data());
    FRecordQuery = std::make_unique<TMftRecordQuery>(*FVolume, FVolData, record0.data());
    if (!ReadAndDecodeUpcase(error)) return false;
    FreeAllRecords();
    // FMFT outlives the records just freed, so it must not keep a pointer to a name.
    FMFT.Filename = nullptr;
    FMFT.FilenameLen = 0;
    return true;
}

// $MFT's extents held in records 1-15 join record 0's runs, each at its own starting cluster
// and each once however often the attribute list names its record. From an extension that
// cannot be decoded on, the extents are left to the record query.
void TNTFS_FILES::MergeMftExtensions(const uint8_t* first) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    // Record 0's own runs form the first piece and start at cluster 0 of $MFT.
    std::vector<TRunPiece> pieces{{0, FMFT.DataRuns()}};
    std::vector<uint64_t> merged;
    for (const TATTRIB_RECORD& entry : FMFT.AttribList()) {
        const uint64_t r = RecordNumberOf(entry.FileRef);
        // Passes over other attribute types, record 0 itself, records outside the 16 in the
        // buffer, and repeats. An entry for record 20, for instance, is skipped here.
        if (entry.AttribType != kAttrData || r < 1 || r >= kFirstRecords ||
            std::find(merged.begin(), merged.end(), r) != merged.end())
            continue;
        merged.push_back(r);
        // Fixups rewrite the record in place, so they work on a copy and leave the caller's buffer
        // as it was.
        std::vector<uint8_t> record(first + r * R, first + (r + 1) * R);
        if (!IsFileRecord(record.data(), R) || !ApplyFixups(record.data(), R)) break;
        ForEachAttribute(record.data(), R, [&](uint32_t type, const TAttributeView& attr) {
            TRunPiece piece;
            TRunSummary summary;
            // Only unnamed, non-resident data describes the table itself. A piece starting at
            // cluster 0 is refused because record 0 already supplies that start.
            if (type == kAttrData && attr.NonResident && !attr.Named &&
                ParseNonResidentData(attr, summary, &piece.Runs) && summary.LowestVcn > 0) {
                piece.LowestVcn = static_cast<uint64_t>(summary.LowestVcn);
                pieces.push_back(std::move(piece));
            }
            return true;
        });
    }
    auto& runs = FMFT.MutableArrays().DataRuns;
    runs = MergeRunPieces(pieces);
    // The count is stored apart from the vector, so it has to be updated whenever the runs are
    // replaced.
    FMFT.NumDataRuns = static_cast<int32_t>(runs.size());
}

TFetch TNTFS_FILES::QueryFileRecord(uint64_t n, uint8_t* buffer, size_t size) {
    const size_t R = FVolData.BytesPerFileRecordSegment;
    // The query is null until OpenVolume creates it and again after CloseSource. The whole buffer
    // is then zeroed, so the caller finds no stale record in it.
    if (!FRecordQuery || size < R) {
        std::memset(buffer, 0, size);
        return TFetch::Unreadable;
    }
    return FRecordQuery->Fetch(n, buffer);
}

void TNTFS_FILES::CloseSource() {
    FMFTFile.reset();
    // The query was built on the volume object, so it is released before the volume.
    FRecordQuery.reset();
    FVolume.reset();
}

}  // namespace dorvale
