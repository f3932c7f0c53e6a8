/*
 * Writes a table or a list of found files as CSV rows under one shared header. WriteCsv follows
 * the file list and lets TTreePaths build each path from its parent's, while WriteFindCsv asks for
 * every full path separately, as its matches need not be in tree order.
 */
#include <string_view>
#include <vector>

#include "attrib_text.h"
#include "filetime.h"
#include "names.h"
#include "reports.h"

namespace dorvale::cli {

namespace {

const char* const kCsvHeader = "path,kind,size,allocated,files,folders,modified,attributes\n";

// The paths of a table in tree order, each from its parent's: the folders leading to the
// current entry stay open with their path lengths, so no entry walks its chain.
class TTreePaths {
public:
    explicit TTreePaths(const TNTFS_FILES& scan) : FScan(scan), FSeparator(static_cast<char>(scan.PathSeparator())) {}

    // Closes folders until the entry's parent is on top, then cuts the path back to that parent.
    // After "/a/b", a child "c" of "/a" drops b, cuts to 2 bytes and gives "/a/c". The result
    // refers to FPath and changes with the next call.
    const std::string& PathOf(const TMFT_RECORD* r) {
        while (!FOpen.empty() && FOpen.back().Folder != r->ParentMFTRec) FOpen.pop_back();
        if (FOpen.empty()) {
            // A top entry, or one met out of tree order.
            FPath = Utf16ToBytes(FScan.GetFullPath(r));
        } else {
            FPath.resize(FOpen.back().Length);
            // A parent path that already ends in the separator, such as "/", must not get a second
            // one.
            if (FPath.empty() || FPath.back() != FSeparator) FPath.push_back(FSeparator);
            const size_t n = r->Filename ? std::char_traits<char16_t>::length(r->Filename) : 0;
            FPath += Utf16ToBytes(std::u16string_view(r->Filename ? r->Filename : u"", n));
        }
        if (r->IsFolder()) FOpen.push_back({r, FPath.size()});
        return FPath;
    }

private:
    struct TOpenFolder {
        const TMFT_RECORD* Folder;
        size_t Length;
    };
    const TNTFS_FILES& FScan;
    const char FSeparator;
    std::vector<TOpenFolder> FOpen;
    std::string FPath;
};

void WriteCsvRow(const TMFT_RECORD* r, const std::string& path, std::ostream& out) {
    // Entries with DoNotCountFlag show their own sizes; all others, plain files included, show the
    // subtree totals. The excluded test comes first, or an excluded folder would appear as
    // "folder".
    const bool link = r->DoNotCountFlag;
    const char* kind = r->IsExcluded() ? "excluded" : r->IsFolder() ? "folder" : (link ? "link" : "file");
    const uint64_t size = link ? r->FileSize : r->SubFoldersTotSize;
    const uint64_t alloc = link ? r->AllocSize : r->SubFoldersTotSizeAlloc;
    out << CsvField(path) << ',' << kind << ',' << size << ',' << alloc << ','
        << r->SubFoldersNumFiles << ',' << r->SubFoldersNumDirs << ',' << DateTimeToIsoUtc(r->ModifiedDate) << ','
        << AttribToStr(r->DOSAttrib) << '\n';
}

}  // namespace

void WriteCsv(const TNTFS_FILES& scan, std::ostream& out) {
    out << kCsvHeader;
    TTreePaths paths(scan);
    for (const TMFT_RECORD* r : scan.FileList())
        if (r) WriteCsvRow(r, paths.PathOf(r), out);
}

void WriteFindCsv(const TNTFS_FILES& scan, const TFindResult& found, std::ostream& out) {
    out << kCsvHeader;
    for (const TMFT_RECORD* r : found.Files) WriteCsvRow(r, Utf16ToBytes(scan.GetFullPath(r)), out);
}

}  // namespace dorvale::cli
