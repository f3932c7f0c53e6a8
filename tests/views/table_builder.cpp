/*
 * Fills a table by hand: each Folder or File call prepares a record on the stack and passes it to
 * Add, which stores the name, enters the record and returns the table's own entry. Finish comes
 * after the last record, because it computes totals and order from what is there.
 */
#include "table_builder.h"

#include "byte_source.h"
#include "record_store.h"

namespace dorvale::test {

namespace {

// An empty dump: a table named like content that is not mounted here ("C:\..."), filled
// by hand instead of by a scan.
class TEmptySource final : public TByteSource {
public:
    int64_t ReadAt(uint8_t*, size_t, uint64_t) override { return 0; }
    uint64_t Size() const override { return 0; }
};

std::unique_ptr<TNTFS_FILES> EmptyTable() {
    std::string error;
    return TNTFS_FILES::CreateDump(std::make_unique<TEmptySource>(), "table", error);
}

}  // namespace

TTableBuilder::TTableBuilder(const std::u16string& rootName) : FScan(EmptyTable()) {
    TMFT_RECORD root;
    // Record 5 is the root folder in NTFS, and it is its own parent.
    root.RecNo = 5;
    root.ParentRec = 5;
    root.FileRecFlags = kRecInUse | kRecDirectory;
    root.DOSAttrib = kAttrHidden | kAttrSystem | kAttrDirectory;
    FRoot = Add(root, rootName);
}

TMFT_RECORD* TTableBuilder::Add(TMFT_RECORD& rec, const std::u16string& name) {
    SetRecordName(FScan->Store(), rec, name.data(), name.size());
    FScan->AddRecord(rec, false);
    // The caller gets the table's last entry, not `rec`, which is a local of the calling method
    // and soon gone.
    return FScan->FileList().back();
}

TMFT_RECORD* TTableBuilder::Folder(TMFT_RECORD* parent, const std::u16string& name, uint32_t attrib) {
    TMFT_RECORD rec;
    rec.RecNo = FNextRecNo++;
    rec.ParentRec = parent->RecNo;
    rec.FileRecFlags = kRecInUse | kRecDirectory;
    rec.DOSAttrib = attrib;
    return Add(rec, name);
}

TMFT_RECORD* TTableBuilder::File(TMFT_RECORD* parent, const std::u16string& name, uint64_t size,
                                 double modified, uint32_t attrib) {
    TMFT_RECORD rec;
    rec.RecNo = FNextRecNo++;
    rec.ParentRec = parent->RecNo;
    rec.FileRecFlags = kRecInUse;
    rec.FileSize = size;
    // Rounded up to whole 4096-byte units: 100 gives 4096, 5000 gives 8192, and 0 stays 0.
    rec.AllocSize = (size + 4095) / 4096 * 4096;
    rec.ModifiedDate = modified;
    rec.DOSAttrib = attrib;
    return Add(rec, name);
}

TNTFS_FILES& TTableBuilder::Finish() {
    FScan->CalculateDirSizes(true);
    FScan->SortTreeSizeOrder();
    return *FScan;
}

}  // namespace dorvale::test
