#include "table_builder.h"

#include "record_store.h"

namespace dorvale::test {

TTableBuilder::TTableBuilder() : FScan(TNTFS_FILES::CreateSlow("C:")) {
    TMFT_RECORD root;
    root.RecNo = 5;
    root.ParentRec = 5;
    root.FileRecFlags = kRecInUse | kRecDirectory;
    root.DOSAttrib = kAttrHidden | kAttrSystem | kAttrDirectory;
    FRoot = Add(root, u"C:");
}

TMFT_RECORD* TTableBuilder::Add(TMFT_RECORD& rec, const std::u16string& name) {
    SetRecordName(FScan->Store(), rec, name.data(), name.size());
    FScan->AddRecord(rec, false);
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
