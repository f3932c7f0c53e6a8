#include "attrib_text.h"
#include "filetime.h"
#include "names.h"
#include "reports.h"

namespace dorvale::cli {

void WriteCsv(const TNTFS_FILES& scan, std::ostream& out) {
    out << "path,kind,size,allocated,files,folders,modified,attributes\n";
    for (const TMFT_RECORD* r : scan.FileList()) {
        if (!r) continue;
        const bool link = r->DoNotCountFlag;
        const char* kind = r->IsFolder() ? "folder" : (link ? "link" : "file");
        const uint64_t size = link ? r->FileSize : r->SubFoldersTotSize;
        const uint64_t alloc = link ? r->AllocSize : r->SubFoldersTotSizeAlloc;
        out << CsvField(Utf16ToBytes(scan.GetFullPath(r))) << ',' << kind << ',' << size << ','
            << alloc << ',' << r->SubFoldersNumFiles << ',' << r->SubFoldersNumDirs << ','
            << DateTimeToIsoUtc(r->ModifiedDate) << ',' << AttribToStr(r->DOSAttrib) << '\n';
    }
}

}  // namespace dorvale::cli
