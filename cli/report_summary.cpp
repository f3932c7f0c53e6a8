/*
 * Prints the plain-text report of a scan and the one for a search. Both take the first parentless
 * record as the root and share the timing line and the table writer. The scan report reads its
 * totals from the root record, then passes once over the file list, offering each counted entry to
 * one of two bounded heaps, folders or files. Ranking a heap ends its use, and its rows go
 * straight to the table. The search report lists its matches in the order they come.
 */
#include <algorithm>
#include <cstdio>
#include <vector>

#include "names.h"
#include "reports.h"

namespace dorvale::cli {

namespace {

// The `top` entries with the largest keys, largest first, ties in list order: kept in a heap
// whose front is the weakest of them, so most entries cost one comparison.
class TTopEntries {
public:
    // A zero or negative top gives a capacity of 0, so that nothing is kept and the tables stay
    // empty.
    explicit TTopEntries(int top) : FTop(top > 0 ? static_cast<size_t>(top) : 0) { FHeap.reserve(FTop); }

    // Entries must be offered in rising position: a key equal to the weakest one kept is refused,
    // which is right only because the later entry loses a tie. With top 2 and keys 5, 9, 5, 7, the
    // second 5 is refused, 7 replaces the first 5, and the ranking is 9, 7.
    void Offer(uint64_t key, size_t position, const TMFT_RECORD* r) {
        // FTop is tested before front() is read, since a full heap of capacity 0 has no front.
        if (FHeap.size() == FTop && (FTop == 0 || key <= FHeap.front().Key)) return;
        if (FHeap.size() == FTop) {
            // pop_heap moves the weakest entry to the back, where the new one overwrites it; the
            // push_heap below then restores the heap order.
            std::pop_heap(FHeap.begin(), FHeap.end(), Stronger);
            FHeap.back() = {key, position, r};
        } else {
            FHeap.push_back({key, position, r});
        }
        std::push_heap(FHeap.begin(), FHeap.end(), Stronger);
    }
    // Sorting leaves the strongest entry first, which is no longer a heap under this order, so
    // Offer must not be called afterwards.
    std::vector<const TMFT_RECORD*> Ranked() {
        std::sort_heap(FHeap.begin(), FHeap.end(), Stronger);
        std::vector<const TMFT_RECORD*> rows;
        for (const TItem& item : FHeap) rows.push_back(item.Record);
        return rows;
    }

private:
    struct TItem {
        uint64_t Key;
        size_t Position;
        const TMFT_RECORD* Record;
    };
    // Passed to the heap algorithms as their "less": they keep the greatest element in front,
    // which under this reversed order is the weakest entry.
    static bool Stronger(const TItem& a, const TItem& b) {
        return a.Key > b.Key || (a.Key == b.Key && a.Position < b.Position);
    }

    size_t FTop;
    std::vector<TItem> FHeap;
};

void WriteTable(const TNTFS_FILES& scan, const std::vector<const TMFT_RECORD*>& rows, bool folders,
                std::ostream& out) {
    for (const TMFT_RECORD* r : rows) {
        // A folder's row shows the totals of its subtree, a file's row its own sizes, so the flag
        // must suit all the rows.
        const uint64_t size = folders ? r->SubFoldersTotSize : r->FileSize;
        const uint64_t alloc = folders ? r->SubFoldersTotSizeAlloc : r->AllocSize;
        char line[96];
        std::snprintf(line, sizeof line, "  %12s  %12s  ", HumanSize(size).c_str(), HumanSize(alloc).c_str());
        out << line << Utf16ToBytes(scan.GetFullPath(r)) << '\n';
    }
}

const TMFT_RECORD* FirstRoot(const TNTFS_FILES& scan) {
    // The list may hold null entries, so they are skipped before the parent is read.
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
    // A search without a root still prints its matches, whereas WriteSummary stops there because
    // its totals come from the root.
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
    TTopEntries folders(top), files(top);
    const std::vector<TMFT_RECORD*>& list = scan.FileList();
    for (size_t i = 0; i < list.size(); ++i) {
        const TMFT_RECORD* r = list[i];
        // The root is left out because its total covers the whole tree and would take up a row
        // among the largest folders.
        if (!r || !r->ParentMFTRec || r->DoNotCountFlag) continue;
        (r->IsFolder() ? folders : files).Offer(MeasuredSize(*r, measure), i, r);
    }
    const char* const by = measure == TSizeMeasure::Allocation ? " (size on disk)" : "";
    out << "\nLargest folders" << by << ":\n";
    WriteTable(scan, folders.Ranked(), true, out);
    out << "\nLargest files" << by << ":\n";
    WriteTable(scan, files.Ranked(), false, out);
}

}  // namespace dorvale::cli
