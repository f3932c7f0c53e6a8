#include "attrib_text.h"
#include "filetime.h"
#include "names.h"
#include "reports.h"

namespace dorvale::cli {

namespace {

const char* const kCsvHeader = "path,kind,size,allocated,files,folders,modified,attributes\n";

void WriteCsvRow(const TNTFS_FILES& scan, const TMFT_RECORD* r, std::ostream& out) {
    const bool link = r->DoNotCountFlag;
    const char* kind = r->IsFolder() ? "folder" : (link ? "link" : "file");
    const uint64_t size = link ? r->FileSize : r->SubFoldersTotSize;
    const uint64_t alloc = link ? r->AllocSize : r->SubFoldersTotSizeAlloc;
    out << CsvField(Utf16ToBytes(scan.GetFullPath(r))) << ',' << kind << ',' << size << ',' << alloc << ','
        << r->SubFoldersNumFiles << ',' << r->SubFoldersNumDirs << ',' << DateTimeToIsoUtc(r->ModifiedDate) << ','
        << AttribToStr(r->DOSAttrib) << '\n';
}

}  // namespace

void WriteCsv(const TNTFS_FILES& scan, std::ostream& out) {
    out << kCsvHeader;
    for (const TMFT_RECORD* r : scan.FileList())
        if (r) WriteCsvRow(scan, r, out);
}

void WriteFindCsv(const TNTFS_FILES& scan, const TFindResult& found, std::ostream& out) {
    out << kCsvHeader;
    for (const TMFT_RECORD* r : found.Files) WriteCsvRow(scan, r, out);
}

}  // namespace dorvale::cli
