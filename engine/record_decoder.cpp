// Entering one parsed FILE record as a table record plus its hard-link entries. Parsing
// (parsed_record.h) needs only the record's bytes; everything here consults or changes the
// table and runs on the one thread that fills it.
#include "record_decoder.h"

#include <cstring>

#include "le_bytes.h"
#include "parsed_record.h"
#include "record_parse.h"
#include "upcase.h"

namespace dorvale {

namespace {

bool SameLinkKey(const TMFT_RECORD& link, uint64_t parent, const char16_t* name) {
    return link.ParentRec == parent && SameName(link.Filename, name);
}

}  // namespace

void TRecordDecoder::Defer(uint64_t recno, const uint8_t* buffer) {
    const size_t R = FGeometry.BytesPerFileRecordSegment;
    // The bytes are copied because the caller's buffer need not outlive this call. The number must
    // travel with them, since the second pass has no position to derive it from.
    std::vector<uint8_t> deferred(8 + R);
    WriteU64(deferred.data(), recno);
    std::memcpy(deferred.data() + 8, buffer, R);
    FDeferred.push_back(std::move(deferred));
    // Publishing the size separately spares other threads from touching FDeferred, which has no
    // lock. Relaxed order makes the number itself readable but promises nothing about the list's
    // contents.
    FDeferredCount.store(static_cast<int64_t>(FDeferred.size()), std::memory_order_relaxed);
}

std::vector<std::vector<uint8_t>> TRecordDecoder::TakeDeferred() {
    std::vector<std::vector<uint8_t>> taken;
    taken.swap(FDeferred);
    return taken;
}

void TRecordDecoder::ClearDeferred() {
    FDeferred.clear();
    FDeferredCount = 0;
}

void TRecordDecoder::EnterDecoded(TMFT_RECORD& rec, std::vector<TMFT_RECORD>& links) {
    // When AddRecord refuses an entry, its contents are still ours and must be freed here. That
    // settles every link one way or the other, so the list can then simply be cleared.
    if (!FTable->AddRecord(rec, false)) TFileTable::FreeRecordContents(rec);
    for (TMFT_RECORD& link : links)
        if (!FTable->AddRecord(link, true)) TFileTable::FreeRecordContents(link);
    links.clear();
}

bool TRecordDecoder::Decode(uint8_t* buffer, TMFT_RECORD& rec, uint64_t recno,
                            std::vector<TMFT_RECORD>& links, bool storeRuns, bool reprocess,
                            bool fixedUp) {
    // FScratch is reused from call to call, which is one reason two threads must not decode
    // through the same object.
    ParseRecord(buffer, FGeometry.BytesPerFileRecordSegment, reprocess || fixedUp, FScratch);
    return EnterParsedRecord(FScratch, buffer, rec, recno, links, storeRuns, reprocess);
}

// True means rec and links are complete and ready for EnterDecoded. On false rec may be half
// filled and must not be entered; links is then empty, because names are read only after the last
// failing check.
bool TRecordDecoder::EnterParsedRecord(const TParsedRecord& parsed, const uint8_t* buffer,
                                       TMFT_RECORD& rec, uint64_t recno,
                                       std::vector<TMFT_RECORD>& links, bool storeRuns,
                                       bool reprocess) {
    links.clear();
    // Callers reuse rec. Without the reset, a previous record's allocation would be added to, and
    // its name and parent would make this record's first name look like a second one.
    rec = TMFT_RECORD{};
    if (!parsed.IsFile) return false;
    rec.HardLinkCount = parsed.HardLinkCount;
    rec.RecNo = recno;
    rec.BaseFileRec = parsed.BaseFileRec;
    const uint64_t base = RecordNumberOf(rec.BaseFileRec);
    if (base >= FTable->RecordLimit()) return false;
    // An extension needs its base in the table first. Record 40 with base 100 is set aside, while
    // record 100 with base 40 goes on at once. The second pass sets `reprocess`, so nothing is
    // deferred twice; the in-use and layout checks below wait until then too.
    if (!reprocess && base > recno) {
        Defer(recno, buffer);
        return false;
    }
    rec.FileRecFlags = parsed.Flags & ~kRecExcluded;
    if ((rec.FileRecFlags & kRecInUse) == 0 || !parsed.AttributesOk) return false;
    // Only base records set a sequence number; an extension leaves the table's value alone.
    if (rec.BaseFileRec == 0) FTable->SetSequence(recno, parsed.SequenceNumber);
    bool hadNonResident = false;
    for (const TParsedAttribute& a : parsed.Attributes) {
        switch (a.Kind) {
            case TParsedKind::StandardInformation:
                rec.ModifiedDate = a.ModifiedDate;
                rec.DOSAttrib = a.DosAttributes;
                break;
            case TParsedKind::AttributeList:
                rec.MutableArrays().AttribList = parsed.AttributeLists[a.ListIndex];
                rec.NumAttrib = static_cast<int32_t>(rec.AttribList().size());
                break;
            case TParsedKind::FileName:
                EnterFileName(RecordNumberOf(a.ParentRef), parsed.Names.data() + a.NameStart, a.NameLength, a.Stored,
                              rec, links);
                break;
            case TParsedKind::Data:
                EnterData(a, buffer, rec, links, storeRuns);
                hadNonResident = hadNonResident || a.NonResident;
                break;
        }
    }
    // An extension of $MFT names record 0 as its base: the stored reference decides, not its number.
    const bool isExtension = rec.BaseFileRec != 0;
    if (isExtension) AddExtensionSizesToBase(rec);
    if (!isExtension && rec.NumAttrib > 0) PullAttributeListSizes(rec, reprocess);
    // This must follow AddExtensionSizesToBase, because it hands on the base's totals and they
    // should already include this extension's share.
    if (isExtension && hadNonResident) PushExtensionSizes(rec);
    return true;
}

void TRecordDecoder::EnterData(const TParsedAttribute& a, const uint8_t* buffer, TMFT_RECORD& rec,
                               std::vector<TMFT_RECORD>& links, bool storeRuns) {
    if (a.NonResident) {
        // Only the unnamed stream decides the file size; named streams still add to the allocation
        // below.
        if (!a.Named) rec.FileSize = a.DataSize;
        rec.NumDataRuns = a.NumRuns;
        rec.TotDataRunClusters = a.Clusters;
        // Widened before multiplying: 2,000,000 clusters of 4096 bytes make 8,192,000,000, too
        // much for 32 bits.
        rec.AllocSize += static_cast<uint64_t>(a.Clusters) * FGeometry.BytesPerCluster;
        if (storeRuns) {
            // The layout was checked while parsing; only the runs themselves are new here.
            TAttributeView view;
            TRunSummary summary;
            // RecordOffset is relative to the record's start, so `buffer` must hold the same
            // record that `a` was parsed from.
            ParseAttributeHeader(buffer + a.RecordOffset, a.Length, view);
            ParseNonResidentData(view, summary, &rec.MutableArrays().DataRuns);
        }
    } else if (!a.Named) {
        rec.FileSize = a.DataSize;
        rec.AllocSize = 0;
    }
    // Links made from earlier name attributes copied the sizes as they stood then, so they are
    // brought up to date. The date is replaced only when this record has one; an extension without
    // it keeps what MakeLinkEntry took from the base.
    for (TMFT_RECORD& link : links) {
        link.FileSize = rec.FileSize;
        link.AllocSize = rec.AllocSize;
        if (rec.ModifiedDate > 0) link.ModifiedDate = rec.ModifiedDate;
    }
}

// Names are never changed once stored, so one stored copy serves every entry that bears it.
void TRecordDecoder::Name(TMFT_RECORD& rec, const char16_t* name, uint8_t length, char16_t* stored) {
    if (!stored) {
        SetRecordName(FTable->Store(), rec, name, length);
        return;
    }
    rec.Filename = stored;
    rec.FilenameLen = length;
}

void TRecordDecoder::EnterFileName(uint64_t P, const char16_t* N, uint8_t length, char16_t* stored,
                                   TMFT_RECORD& rec, std::vector<TMFT_RECORD>& links) {
    const bool isExtension = rec.BaseFileRec != 0;
    const bool differs = !SameName(N, rec.Filename);
    // In a base record the first name becomes the record's own and later ones become links if
    // parent or name differs. With "a" in folder 5 stored, "a" in 9 and "b" in 5 each make a link,
    // while "a" in 5 again makes none. In an extension even the first name makes a link, provided
    // its parent is not 0, as well as naming the record.
    const bool makeLink = (rec.ParentRec != 0 && P != 0 && P != rec.ParentRec) ||
                          (isExtension && P != 0 && (P != rec.ParentRec || differs)) ||
                          (!isExtension && rec.IsNamed() && differs);
    if (makeLink) {
        bool present = false;
        // A name repeated under the same parent gives one link, however often the record lists it.
        for (const TMFT_RECORD& link : links) present = present || SameLinkKey(link, P, N);
        if (!present) {
            if (rec.ParentRec == 0) rec.ParentRec = P;
            links.push_back(MakeLinkEntry(rec, P, N, length, stored));
        }
    }
    // Name and parent are filled once; later names leave them as they are.
    if (!rec.IsNamed()) Name(rec, N, length, stored);
    if (rec.ParentRec == 0) rec.ParentRec = P;
}

TMFT_RECORD TRecordDecoder::MakeLinkEntry(const TMFT_RECORD& rec, uint64_t P, const char16_t* N,
                                          uint8_t length, char16_t* stored) {
    // A link is entered on its own: parent, totals and marks start afresh.
    TMFT_RECORD link = CopyRecord(rec);
    link.ParentMFTRec = nullptr;
    link.ThisFolderNumFiles = link.ThisFolderNumDirs = 0;
    link.SubFoldersNumFiles = link.SubFoldersNumDirs = 0;
    link.ThisFolderTotSize = link.ThisFolderTotSizeAlloc = 0;
    link.SubFoldersTotSize = link.SubFoldersTotSizeAlloc = 0;
    link.WorkSlot = 0;
    link.Deleted = link.Marked = false;
    Name(link, N, length, stored);
    link.ParentRec = P;
    // An extension usually lacks the file's attributes and sizes, so they come from the base
    // entry. If none is found, the values copied from the extension stay.
    if (rec.BaseFileRec != 0) {
        if (const TMFT_RECORD* b = FTable->FindBaseEntry(RecordNumberOf(rec.BaseFileRec))) {
            link.DOSAttrib = b->DOSAttrib;
            link.FileSize = b->FileSize;
            link.AllocSize = b->AllocSize;
            if (b->ModifiedDate > 0) link.ModifiedDate = b->ModifiedDate;
        }
    }
    link.DoNotCountFlag = true;
    return link;
}

void TRecordDecoder::AddExtensionSizesToBase(TMFT_RECORD& rec) {
    rec.IndexMe = true;
    // Without a base entry the sizes are not passed on, but the extension is still flagged for
    // indexing.
    if (TMFT_RECORD* b = FTable->FindBaseEntry(RecordNumberOf(rec.BaseFileRec))) {
        b->TotDataRunClusters += rec.TotDataRunClusters;
        b->AllocSize += rec.AllocSize;
    }
}

void TRecordDecoder::PullAttributeListSizes(TMFT_RECORD& rec, bool reprocess) {
    std::vector<uint64_t> pulled;
    for (const TATTRIB_RECORD& entry : rec.AttribList()) {
        const uint64_t n = RecordNumberOf(entry.FileRef);
        if (entry.AttribType != kAttrData || n == rec.RecNo) continue;
        rec.IndexMe = true;
        // On the first pass a higher-numbered extension is left out, since it adds its own sizes
        // when it is entered. For record 50, an entry naming 70 is skipped here and 70 later goes
        // through AddExtensionSizesToBase. IndexMe is set before this test, so it holds either
        // way.
        if (n >= rec.RecNo && !reprocess) continue;
        // Several list entries may name one extension record; its sizes count once.
        bool seen = false;
        for (uint64_t p : pulled) seen = seen || p == n;
        if (seen) continue;
        pulled.push_back(n);
        if (const TMFT_RECORD* found = FTable->FindIndexed(n)) {
            rec.TotDataRunClusters += found->TotDataRunClusters;
            rec.AllocSize += found->AllocSize;
        }
    }
}

void TRecordDecoder::PushExtensionSizes(const TMFT_RECORD& rec) {
    const uint64_t b = RecordNumberOf(rec.BaseFileRec);
    TMFT_RECORD* base = FTable->FileEntryOf(b);
    if (!base) return;
    // Fills the size only if the base has none, as when its unnamed data lies in an extension.
    // With base size 0 and 5000 here, the base and each waiting entry end up with 5000.
    if (base->FileSize == 0) base->FileSize = rec.FileSize;
    const std::vector<TMFT_RECORD*>* waitingList = FTable->WaitingForSizes(b);
    if (!waitingList) return;
    for (TMFT_RECORD* waiting : *waitingList) {
        waiting->FileSize = base->FileSize;
        waiting->AllocSize = base->AllocSize;
        waiting->TotDataRunClusters = base->TotDataRunClusters;
    }
}

}  // namespace dorvale
