#include <algorithm>
#include <cstdio>
#include <vector>

#include "names.h"
#include "reports.h"

namespace dorvale::cli {

namespace {

template <typename Key>
std::vector<const TMFT_RECORD*> Largest(const TNTFS_FILES& scan, int top, bool folders, Key key) {
    std::vector<const TMFT_RECORD*> picked;
    for (const TMFT_RECORD* r : scan.FileList())
        if (r && r->IsFolder() == folders && r->ParentMFTRec && !r->DoNotCountFlag) picked.push_back(r);
    const size_t n = std::min(picked.size(), static_cast<size_t>(top));
    std::partial_sort(picked.begin(), picked.begin() + static_cast<long>(n), picked.end(),
                      [&](const TMFT_RECORD* a, const TMFT_RECORD* b) { return key(a) > key(b); });
    picked.resize(n);
    return picked;
}

void WriteTable(const TNTFS_FILES& scan, const std::vector<const TMFT_RECORD*>& rows, bool folders,
                std::ostream& out) {
    for (const TMFT_RECORD* r : rows) {
        const uint64_t size = folders ? r->SubFoldersTotSize : r->FileSize;
        const uint64_t alloc = folders ? r->SubFoldersTotSizeAlloc : r->AllocSize;
        char line[96];
        std::snprintf(line, sizeof line, "  %12s  %12s  ", HumanSize(size).c_str(), HumanSize(alloc).c_str());
        out << line << Utf16ToBytes(scan.GetFullPath(r)) << '\n';
    }
}

const TMFT_RECORD* FirstRoot(const TNTFS_FILES& scan) {
    for (const TMFT_RECORD* r : scan.FileList())
        if (r && !r->ParentMFTRec) return r;
    return nullptr;
}

void WriteTimes(const TPhaseTimes& t, std::ostream& out) {
    char times[160];
    std::snprintf(times, sizeof times,
                  "Scan time: %.3f s (read and decode %.3f s, totals %.3f s, tree order %.3f s)\n",
                  t.Read + t.Totals + t.Sort, t.Read, t.Totals, t.Sort);
    out << times;
}

}  // namespace

void WriteFindSummary(const TNTFS_FILES& scan, const TPhaseTimes& times, const TFindResult& found, std::ostream& out) {
    const TMFT_RECORD* root = FirstRoot(scan);
    if (root) out << "Root:      " << Utf16ToBytes(scan.GetFullPath(root)) << '\n';
    uint64_t total = 0;
    for (const TMFT_RECORD* r : found.Files) total += r->FileSize;
    out << "Matches:   " << GroupThousands(found.Files.size()) << " files, " << GroupThousands(total) << " bytes ("
        << HumanSize(total) << ")\n";
    WriteTimes(times, out);
    char search[96];
    std::snprintf(search, sizeof search, "Search time: %.3f s (size order %.3f s, search %.3f s)\n",
                  found.IndexSeconds + found.Seconds, found.IndexSeconds, found.Seconds);
    out << search;
    if (scan.Cancelled()) out << "(Cancelled)\n";
    out << "\nMatching files:\n";
    WriteTable(scan, found.Files, false, out);
}

void WriteSummary(const TNTFS_FILES& scan, const TPhaseTimes& t, int top, TSizeMeasure measure, std::ostream& out) {
    const TMFT_RECORD* root = FirstRoot(scan);
    if (!root) {
        out << "No root folder found\n";
        return;
    }
    out << "Root:      " << Utf16ToBytes(scan.GetFullPath(root)) << '\n';
    out << "Files:     " << GroupThousands(static_cast<uint64_t>(root->SubFoldersNumFiles)) << '\n';
    out << "Folders:   " << GroupThousands(static_cast<uint64_t>(root->SubFoldersNumDirs)) << '\n';
    out << "Size:      " << GroupThousands(root->SubFoldersTotSize) << " bytes ("
        << HumanSize(root->SubFoldersTotSize) << ")\n";
    out << "Allocated: " << GroupThousands(root->SubFoldersTotSizeAlloc) << " bytes ("
        << HumanSize(root->SubFoldersTotSizeAlloc) << ")\n";
    WriteTimes(t, out);
    if (scan.Cancelled()) out << "(Cancelled)\n";
    const auto measured = [measure](const TMFT_RECORD* r) { return MeasuredSize(*r, measure); };
    const char* const by = measure == TSizeMeasure::Allocation ? " (size on disk)" : "";
    out << "\nLargest folders" << by << ":\n";
    WriteTable(scan, Largest(scan, top, true, measured), true, out);
    out << "\nLargest files" << by << ":\n";
    WriteTable(scan, Largest(scan, top, false, measured), false, out);
}

}  // namespace dorvale::cli
