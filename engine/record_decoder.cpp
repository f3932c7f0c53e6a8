// Decoding one FILE record into a table record plus its hard-link entries.
// Parsing reads only the record's bytes; the steps that consult the table are kept
// apart (the *Base*/*Pull*/*Push* helpers) so parsing can later move to other threads.
#include <cstring>

#include "filetime.h"
#include "le_bytes.h"
#include "ntfs_files.h"
#include "record_parse.h"
#include "upcase.h"

namespace dorvale {

namespace {

constexpr uint32_t kAttrStandardInformation = 0x10;
constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrFileName = 0x30;
constexpr uint32_t kAttrData = 0x80;
constexpr uint8_t kNamespaceDos = 2;

bool SameLinkKey(const TMFT_RECORD& link, uint64_t parent, const char16_t* name) {
    return link.ParentRec == parent && CompareNames(link.Filename, name) == 0;
}

void CopyArrays(const TMFT_RECORD& from, TMFT_RECORD& to) {
    if (from.Arrays) to.Arrays = std::make_unique<TRecordArrays>(*from.Arrays);
}

}  // namespace

void TNTFS_FILES::Defer(uint64_t recno, const uint8_t* buffer) {
    const size_t R = FVolData.BytesPerFileRecordSegment;
    std::vector<uint8_t> deferred(8 + R);
    WriteU64(deferred.data(), recno);
    std::memcpy(deferred.data() + 8, buffer, R);
    FOOSFileList.push_back(std::move(deferred));
    FOOSCount.store(static_cast<int64_t>(FOOSFileList.size()), std::memory_order_relaxed);
}

bool TNTFS_FILES::DecodeFileRecord(uint8_t* buffer, TMFT_RECORD& rec, uint64_t recno,
                                   std::vector<TMFT_RECORD>& links, bool storeRuns,
                                   bool reprocess, bool fixedUp) {
    links.clear();
    rec = TMFT_RECORD{};
    const size_t R = FVolData.BytesPerFileRecordSegment;
    if (!IsFileRecord(buffer, R)) return false;
    if (!reprocess && !fixedUp && !ApplyFixups(buffer, R, FVolData.BytesPerSector)) return false;
    rec.HardLinkCount = ReadU16(buffer + 0x12);
    rec.RecNo = recno;
    rec.BaseFileRec = ReadU64(buffer + 0x20);
    const uint64_t base = RecordNumberOf(rec.BaseFileRec);
    if (base >= FRecordLimit) return false;
    if (!reprocess && base > recno) {
        Defer(recno, buffer);
        return false;
    }
    rec.FileRecFlags = ReadU16(buffer + 0x16);
    if ((rec.FileRecFlags & kRecInUse) == 0) return false;
    bool hadNonResident = false;
    if (!DecodeAttributes(buffer, rec, links, storeRuns, hadNonResident)) {
        links.clear();
        return false;
    }
    // An extension of $MFT names record 0 as its base: the stored reference decides, not its number.
    const bool isExtension = rec.BaseFileRec != 0;
    if (isExtension) AddExtensionSizesToBase(rec);
    if (!isExtension && rec.NumAttrib > 0) PullAttributeListSizes(rec, reprocess);
    if (isExtension && hadNonResident) PushExtensionSizes(rec);
    return true;
}

bool TNTFS_FILES::DecodeAttributes(const uint8_t* buffer, TMFT_RECORD& rec,
                                   std::vector<TMFT_RECORD>& links, bool storeRuns,
                                   bool& hadNonResident) {
    return ForEachAttribute(buffer, FVolData.BytesPerFileRecordSegment,
                            [&](uint32_t type, const TAttributeView& attr) {
        switch (type) {
            case kAttrStandardInformation: {
                if (attr.NonResident) return true;
                TStandardInfo info;
                if (!ParseStandardInformation(attr, info)) return false;
                rec.ModifiedDate = FileTimeToDateTime(info.ModifiedTicks);
                rec.DOSAttrib = info.Attributes;
                return true;
            }
            case kAttrAttributeList: {
                if (!attr.ResidentValueFits) return false;
                if (attr.ValueLength == 0) return true;
                std::vector<TATTRIB_RECORD> entries;
                if (!ParseAttributeList(attr.Value, attr.ValueLength, entries)) return false;
                rec.NumAttrib = static_cast<int32_t>(entries.size());
                rec.MutableArrays().AttribList = std::move(entries);
                return true;
            }
            case kAttrFileName:
                if (attr.NonResident) return true;
                return attr.ResidentValueFits &&
                       DecodeFileName(attr.Value, attr.ValueLength, rec, links);
            case kAttrData:
                return DecodeDataAttribute(attr, rec, links, storeRuns, hadNonResident);
            default:
                return true;
        }
    });
}

bool TNTFS_FILES::DecodeDataAttribute(const TAttributeView& attr, TMFT_RECORD& rec,
                                      std::vector<TMFT_RECORD>& links, bool storeRuns,
                                      bool& hadNonResident) {
    if (attr.NonResident) {
        TRunSummary runs;
        std::vector<TDATA_RUN>* stored = storeRuns ? &rec.MutableArrays().DataRuns : nullptr;
        if (!ParseNonResidentData(attr, runs, stored)) return false;
        if (!attr.Named) rec.FileSize = runs.RealSize;
        rec.NumDataRuns = runs.NumDataRuns;
        rec.TotDataRunClusters = runs.TotDataRunClusters;
        rec.AllocSize += static_cast<uint64_t>(runs.TotDataRunClusters) * FVolData.BytesPerCluster;
        hadNonResident = true;
    } else if (!attr.Named) {
        if (!attr.ResidentValueFits) return false;
        rec.FileSize = attr.ValueLength;
        rec.AllocSize = 0;
    }
    for (TMFT_RECORD& link : links) {
        link.FileSize = rec.FileSize;
        link.AllocSize = rec.AllocSize;
        if (rec.ModifiedDate > 0) link.ModifiedDate = rec.ModifiedDate;
    }
    return true;
}

bool TNTFS_FILES::DecodeFileName(const uint8_t* value, size_t valueLen, TMFT_RECORD& rec,
                                 std::vector<TMFT_RECORD>& links) {
    TFileNameView fn;
    if (!ParseFileName(value, valueLen, fn)) return false;
    if (fn.Namespace == kNamespaceDos || fn.NameLength == 0) return true;
    const uint64_t P = RecordNumberOf(fn.ParentRef);
    const char16_t* N = fn.Name;
    const bool isExtension = rec.BaseFileRec != 0;
    const bool differs = CompareNames(N, rec.Filename) != 0;
    const bool makeLink = (rec.ParentRec != 0 && P != 0 && P != rec.ParentRec) ||
                          (isExtension && P != 0 && (P != rec.ParentRec || differs)) ||
                          (!isExtension && rec.IsNamed() && differs);
    if (makeLink) {
        bool present = false;
        for (const TMFT_RECORD& link : links) present = present || SameLinkKey(link, P, N);
        if (!present) {
            if (rec.ParentRec == 0) rec.ParentRec = P;
            TMFT_RECORD link;
            link.RecNo = rec.RecNo;
            link.BaseFileRec = rec.BaseFileRec;
            link.FileRecFlags = rec.FileRecFlags;
            link.HardLinkCount = rec.HardLinkCount;
            link.DOSAttrib = rec.DOSAttrib;
            link.FileFlags = rec.FileFlags;
            link.FileSize = rec.FileSize;
            link.AllocSize = rec.AllocSize;
            link.ModifiedDate = rec.ModifiedDate;
            link.TotDataRunClusters = rec.TotDataRunClusters;
            link.NumDataRuns = rec.NumDataRuns;
            link.NumAttrib = rec.NumAttrib;
            link.IndexMe = rec.IndexMe;
            CopyArrays(rec, link);
            SetRecordName(FStore, link, N, fn.NameLength);
            link.ParentRec = P;
            if (isExtension) {
                if (const TMFT_RECORD* b = FindBaseEntry(RecordNumberOf(rec.BaseFileRec))) {
                    link.DOSAttrib = b->DOSAttrib;
                    link.FileSize = b->FileSize;
                    link.AllocSize = b->AllocSize;
                    if (b->ModifiedDate > 0) link.ModifiedDate = b->ModifiedDate;
                }
            }
            link.DoNotCountFlag = true;
            links.push_back(std::move(link));
        }
    }
    if (!rec.IsNamed()) SetRecordName(FStore, rec, N, fn.NameLength);
    if (rec.ParentRec == 0) rec.ParentRec = P;
    return true;
}

TMFT_RECORD* TNTFS_FILES::FindBaseEntry(uint64_t base) const {
    if (TMFT_RECORD* const* found = FIndexFileList.Find(base)) return *found;
    if (TMFT_RECORD* const* found = FExFileList.Find(base)) return *found;
    const int32_t pos = FileListIndexOf(base);
    return pos >= 0 && static_cast<size_t>(pos) < FFileList.size() ? FFileList[pos] : nullptr;
}

void TNTFS_FILES::AddExtensionSizesToBase(TMFT_RECORD& rec) {
    rec.IndexMe = true;
    if (TMFT_RECORD* b = FindBaseEntry(RecordNumberOf(rec.BaseFileRec))) {
        b->TotDataRunClusters += rec.TotDataRunClusters;
        b->AllocSize += rec.AllocSize;
    }
}

void TNTFS_FILES::PullAttributeListSizes(TMFT_RECORD& rec, bool reprocess) {
    std::vector<uint64_t> pulled;
    for (const TATTRIB_RECORD& entry : rec.AttribList()) {
        const uint64_t n = RecordNumberOf(entry.FileRef);
        if (entry.AttribType != kAttrData || n == rec.RecNo) continue;
        rec.IndexMe = true;
        if (n >= rec.RecNo && !reprocess) continue;
        // Several list entries may name one extension record; its sizes count once.
        bool seen = false;
        for (uint64_t p : pulled) seen = seen || p == n;
        if (seen) continue;
        pulled.push_back(n);
        if (TMFT_RECORD* const* found = FIndexFileList.Find(n)) {
            rec.TotDataRunClusters += (*found)->TotDataRunClusters;
            rec.AllocSize += (*found)->AllocSize;
        }
    }
}

void TNTFS_FILES::PushExtensionSizes(const TMFT_RECORD& rec) {
    const uint64_t b = RecordNumberOf(rec.BaseFileRec);
    const int32_t pos = FileListIndexOf(b);
    TMFT_RECORD* base = pos >= 0 && static_cast<size_t>(pos) < FFileList.size() ? FFileList[pos]
                                                                                 : nullptr;
    if (!base) return;
    if (base->FileSize == 0) base->FileSize = rec.FileSize;
    const std::vector<TMFT_RECORD*>* waitingList = FBaseFileList.Find(b);
    if (!waitingList) return;
    for (TMFT_RECORD* waiting : *waitingList) {
        waiting->FileSize = base->FileSize;
        waiting->AllocSize = base->AllocSize;
        waiting->TotDataRunClusters = base->TotDataRunClusters;
    }
}

}  // namespace dorvale
