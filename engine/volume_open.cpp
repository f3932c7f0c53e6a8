// Creating scanners: the common steps, live volumes and images, and the record query.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "../platform/byte_source.h"
#include "../platform/mountinfo.h"
#include "../platform/names.h"
#include "le_bytes.h"
#include "mft_mapping.h"
#include "mft_record_query.h"
#include "ntfs_files.h"
#include "record_parse.h"
#include "upcase.h"

namespace dorvale {

namespace {

constexpr uint64_t kUpcaseRecNo = 10;
constexpr uint64_t kBitmapRecNo = 6;
constexpr int kFirstRecords = 16;

bool HasNtfsBootSector(TByteSource& source) {
    uint8_t sector[512];
    return source.ReadFully(sector, sizeof sector, 0) == sizeof sector &&
           std::memcmp(sector + 3, "NTFS    ", 8) == 0;
}

// The mount point as mountinfo names it: relative paths, "." and symbolic links resolved.
std::string CanonicalPath(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) return path;
    std::string canonical(resolved);
    std::free(resolved);
    return canonical;
}

}  // namespace

TNTFS_FILES::TNTFS_FILES(bool slowMode, const std::string& source)
    : FSlowMode(slowMode), FSource(source) {}

TNTFS_FILES::~TNTFS_FILES() {
    FreeAllRecords();
    CloseSource();
}

void TNTFS_FILES::SetError(const std::string& message) {
    WasError = true;
    ErrorMEssage = message.substr(0, 255);
}

std::unique_ptr<TNTFS_FILES> TNTFS_FILES::Create(const std::string& source, std::string& error,
                                                 const TCreateOptions& options) {
    struct stat st {};
    if (::stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        // A mount point: open the device or image mounted there.
        const std::string mountPoint = CanonicalPath(source);
        const auto mounts = ReadMountInfo();
        const TMountEntry* m = FindMountAt(mounts, mountPoint);
        if (!m || !MayBeNtfsMount(*m) || m->Root != "/") {
            error = "Could not open volume " + source + ", Error: not the mount point of an NTFS volume";
            return nullptr;
        }
        std::string openError;
        auto volume = OpenByteSource(m->Source, openError);
        if (!volume) {
            error = "Could not open volume " + m->Source + ", Error: " + openError;
            return nullptr;
        }
        auto scanner = CreateVolume(std::move(volume), m->Source, BytesToUtf16(mountPoint), u'/', error, options);
        if (scanner) {
            struct statvfs vfs {};
            if (::statvfs(mountPoint.c_str(), &vfs) == 0 && scanner->FVolData.BytesPerCluster > 0)
                scanner->FVolData.FreeClusters = static_cast<int64_t>(
                    static_cast<uint64_t>(vfs.f_bfree) * vfs.f_frsize / scanner->FVolData.BytesPerCluster);
        }
        return scanner;
    }
    std::string openError;
    auto file = OpenByteSource(source, openError);
    if (!file) {
        error = "Could not open " + source + ", Error: " + openError;
        return nullptr;
    }
    if (file->IsBlockDevice() || HasNtfsBootSector(*file))
        return CreateVolume(std::move(file), source, u"C:", u'\\', error, options);
    return CreateDump(std::move(file), source, error);
}

std::unique_ptr<TNTFS_FILES> TNTFS_FILES::CreateVolume(std::unique_ptr<TByteSource> volume,
                                                       const std::string& source,
                                                       const std::u16string& rootName,
                                                       char16_t pathSeparator, std::string& error,
                                                       const TCreateOptions& options) {
    std::unique_ptr<TNTFS_FILES> s(new TNTFS_FILES(false, source));
    s->FUseReadMFTFunction = options.UseRecordQuery;
    s->FVolume = std::move(volume);
    s->FRootName = rootName;
    s->FPathSeparator = pathSeparator;
    if (!s->OpenVolume(error)) return nullptr;
    return s;
}

bool TNTFS_FILES::OpenVolume(std::string& error) {
    uint8_t boot[512];
    if (FVolume->ReadFully(boot, sizeof boot, 0) != sizeof boot ||
        !ParseBootSector(boot, sizeof boot, FVolData)) {
        error = "Could not get volume data for " + FSource + ", Error: not an NTFS volume";
        return false;
    }
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    const uint32_t C = FVolData.BytesPerCluster;
    std::vector<uint8_t> first(static_cast<size_t>(kFirstRecords) * R, 0);
    FVolume->ReadFully(first.data(), first.size(), static_cast<uint64_t>(FVolData.MftStartLcn) * C);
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
    FMFT.Filename = nullptr;
    FMFT.FilenameLen = 0;
    return true;
}

// $MFT's extents held in records 1-15 join record 0's runs, each at its own starting cluster
// and each once however often the attribute list names its record. From an extension that
// cannot be decoded on, the extents are left to the record query.
void TNTFS_FILES::MergeMftExtensions(const uint8_t* first) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    std::vector<TRunPiece> pieces{{0, FMFT.DataRuns()}};
    std::vector<uint64_t> merged;
    for (const TATTRIB_RECORD& entry : FMFT.AttribList()) {
        const uint64_t r = RecordNumberOf(entry.FileRef);
        if (entry.AttribType != kAttrData || r < 1 || r >= kFirstRecords ||
            std::find(merged.begin(), merged.end(), r) != merged.end())
            continue;
        merged.push_back(r);
        std::vector<uint8_t> record(first + r * R, first + (r + 1) * R);
        if (!IsFileRecord(record.data(), R) || !ApplyFixups(record.data(), R)) break;
        ForEachAttribute(record.data(), R, [&](uint32_t type, const TAttributeView& attr) {
            TRunPiece piece;
            TRunSummary summary;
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
    FMFT.NumDataRuns = static_cast<int32_t>(runs.size());
}

bool TNTFS_FILES::ReadAndDecodeUpcase(std::string& error) {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    std::vector<uint8_t> buffer(R, 0);
    const auto at = RecordToVolumeOffset(FMFT.DataRuns(), kUpcaseRecNo, R, FVolData.BytesPerCluster);
    bool fixedUp = false;
    if (at && at->Left > 0) {
        FVolume->ReadFully(buffer.data(), R, at->VolumeOffset);
    } else {
        fixedUp = QueryFileRecord(kUpcaseRecNo, buffer.data(), R);
    }
    TMFT_RECORD upcase;
    std::vector<TMFT_RECORD> links;
    if (!DecodeFileRecord(buffer.data(), upcase, kUpcaseRecNo, links, true, false, fixedUp)) {
        error = "Could not decode first MFT Upcase record!";
        return false;
    }
    std::vector<uint8_t> table(kUpcaseBytes, 0);
    const uint64_t got = ReadAttributeData(upcase, table.data(), kUpcaseBytes);
    if (got == kUpcaseBytes) SetUpcaseTableFromBytes(table.data(), kUpcaseBytes);
    return true;
}

// Reads by clusters so a run that ends inside a record-sized unit still gets read.
uint64_t TNTFS_FILES::ReadAttributeData(const TMFT_RECORD& rec, uint8_t* dest, uint64_t maximum) {
    const uint32_t C = FVolData.BytesPerCluster;
    const uint64_t limit = std::min(maximum, rec.FileSize);
    uint64_t got = 0;
    uint64_t cluster = 0;
    while (got < limit) {
        const auto at = ClusterToVolumeOffset(rec.DataRuns(), cluster, C);
        if (!at) break;
        const uint64_t n = std::min(at->Left * C, limit - got);
        if (FVolume->ReadFully(dest + got, n, at->VolumeOffset) != n) break;
        got += n;
        cluster += at->Left;
    }
    return got;
}

// Free clusters from $Bitmap, for volumes that are not mounted here (statvfs answers otherwise).
int64_t TNTFS_FILES::CountFreeClusters() {
    const uint32_t R = FVolData.BytesPerFileRecordSegment;
    std::vector<uint8_t> buffer(R, 0);
    TMFT_RECORD bitmap;
    std::vector<TMFT_RECORD> links;
    if (!QueryFileRecord(kBitmapRecNo, buffer.data(), R) ||
        !DecodeFileRecord(buffer.data(), bitmap, kBitmapRecNo, links, true, false, true))
        return 0;
    // The bitmap can be no larger than its own data and the volume, whatever the boot sector says.
    const uint64_t total = std::min(static_cast<uint64_t>(FVolData.TotalClusters),
                                    std::min(bitmap.FileSize, FVolume->Size()) * 8);
    std::vector<uint8_t> bits((total + 7) / 8, 0);
    const uint64_t got = ReadAttributeData(bitmap, bits.data(), bits.size());
    uint64_t used = 0;
    for (uint64_t c = 0; c < total && c / 8 < got; ++c) used += (bits[c / 8] >> (c % 8)) & 1;
    FreeAllRecords();
    return static_cast<int64_t>(total - used);
}

bool TNTFS_FILES::QueryFileRecord(uint64_t n, uint8_t* buffer, size_t size) {
    const size_t R = FVolData.BytesPerFileRecordSegment;
    if (!FRecordQuery || size < R) {
        std::memset(buffer, 0, size);
        return false;
    }
    return FRecordQuery->Query(n, buffer);
}

void TNTFS_FILES::CloseSource() {
    FMFTFile.reset();
    FRecordQuery.reset();
    FVolume.reset();
}

}  // namespace dorvale
