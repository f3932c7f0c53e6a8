#include "size_order.h"

#include <algorithm>
#include <unordered_map>

#include "upcase.h"

namespace dorvale {

namespace {

constexpr int32_t kNoParent = -1;

std::vector<int32_t> ParentPositions(const std::vector<TMFT_RECORD*>& table) {
    std::unordered_map<const TMFT_RECORD*, int32_t> position;
    position.reserve(table.size());
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i]) position.emplace(table[i], static_cast<int32_t>(i));
    std::vector<int32_t> parent(table.size(), kNoParent);
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i] || !table[i]->ParentMFTRec) continue;
        const auto found = position.find(table[i]->ParentMFTRec);
        if (found != position.end() && found->second != static_cast<int32_t>(i)) parent[i] = found->second;
    }
    return parent;
}

// Folders before files, then by name; the table position keeps equal names stable.
bool SiblingBefore(const std::vector<TMFT_RECORD*>& table, int32_t a, int32_t b) {
    const TMFT_RECORD* x = table[static_cast<size_t>(a)];
    const TMFT_RECORD* y = table[static_cast<size_t>(b)];
    if (x->IsFolder() != y->IsFolder()) return x->IsFolder();
    const int32_t byName = CompareNames(x->Filename, y->Filename);
    return byName != 0 ? byName < 0 : a < b;
}

}  // namespace

std::vector<uint32_t> TreeOrderRanks(const std::vector<TMFT_RECORD*>& table) {
    const size_t n = table.size();
    const std::vector<int32_t> parent = ParentPositions(table);
    // Counting sort of the positions by parent; slot n holds the roots.
    std::vector<uint32_t> groupStart(n + 2, 0);
    for (size_t i = 0; i < n; ++i)
        if (table[i]) ++groupStart[(parent[i] == kNoParent ? n : static_cast<size_t>(parent[i])) + 1];
    for (size_t g = 0; g <= n; ++g) groupStart[g + 1] += groupStart[g];
    std::vector<int32_t> children(groupStart[n + 1]);
    std::vector<uint32_t> fill(groupStart.begin(), groupStart.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (table[i]) children[fill[parent[i] == kNoParent ? n : static_cast<size_t>(parent[i])]++] = static_cast<int32_t>(i);
    for (size_t g = 0; g <= n; ++g)
        std::sort(children.begin() + groupStart[g], children.begin() + groupStart[g + 1],
                  [&](int32_t a, int32_t b) { return SiblingBefore(table, a, b); });

    constexpr uint32_t kUnranked = UINT32_MAX;
    std::vector<uint32_t> rank(n, kUnranked);
    uint32_t next = 0;
    std::vector<int32_t> stack;
    for (uint32_t k = groupStart[n + 1]; k-- > groupStart[n];) stack.push_back(children[k]);
    while (!stack.empty()) {
        const auto at = static_cast<size_t>(stack.back());
        stack.pop_back();
        if (rank[at] != kUnranked) continue;
        rank[at] = next++;
        for (uint32_t k = groupStart[at + 1]; k-- > groupStart[at];) stack.push_back(children[k]);
    }
    for (uint32_t& r : rank)
        if (r == kUnranked) r = next++;
    return rank;
}

int32_t CompareSizeDescRanked(const TRankedFile& a, const TRankedFile& b) {
    if (a.Rec->FileSize != b.Rec->FileSize) return a.Rec->FileSize > b.Rec->FileSize ? -1 : 1;
    if (a.Rank != b.Rank) return a.Rank < b.Rank ? -1 : 1;
    return 0;
}

TSizeOrderIndex::TSizeOrderIndex(const TNTFS_FILES& scan) : FScan(&scan) {
    const std::vector<TMFT_RECORD*>& table = scan.FileList();
    const std::vector<uint32_t> rank = TreeOrderRanks(table);
    std::vector<TRankedFile> files;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] && !table[i]->IsFolder()) files.push_back({table[i], rank[i]});
    std::sort(files.begin(), files.end(),
              [](const TRankedFile& a, const TRankedFile& b) { return CompareSizeDescRanked(a, b) < 0; });
    FFiles.reserve(files.size());
    FNames.reserve(files.size());
    for (const TRankedFile& f : files) {
        FFiles.push_back(f.Rec);
        FNames.emplace_back(f.Rec->Filename ? f.Rec->Filename : u"", f.Rec->Filename ? f.Rec->FilenameLen : 0);
    }
    KeepFolderPaths(scan);
}

// A file's path is its folder's path, a separator unless that ends with one, and its name;
// that holds while no file is anybody's parent (a damaged table), else the engine builds all.
void TSizeOrderIndex::KeepFolderPaths(const TNTFS_FILES& scan) {
    FFolderOf.assign(FFiles.size(), kNoFolderPath);
    for (const TMFT_RECORD* r : scan.FileList())
        if (r && r->ParentMFTRec && !r->ParentMFTRec->IsFolder()) return;
    std::unordered_map<const TMFT_RECORD*, uint32_t> ids;
    for (size_t i = 0; i < FFiles.size(); ++i) {
        const TMFT_RECORD* folder = FFiles[i]->ParentMFTRec;
        if (!folder) continue;
        const auto [at, added] = ids.emplace(folder, static_cast<uint32_t>(FFolderPaths.size()));
        if (added) FFolderPaths.push_back(scan.GetFullPath(folder));
        FFolderOf[i] = at->second;
    }
}

void TSizeOrderIndex::FullPath(size_t i, std::u16string& out) const {
    const TMFT_RECORD* r = FFiles[i];
    if (FFolderOf[i] == kNoFolderPath) {
        out = FScan->GetFullPath(r);
        return;
    }
    const char16_t separator = FScan->PathSeparator();
    out.assign(FFolderPaths[FFolderOf[i]]);
    if (out.empty() || out.back() != separator) out.push_back(separator);
    out.append(r->Filename ? r->Filename : u"", r->Filename ? std::char_traits<char16_t>::length(r->Filename) : 0);
}

}  // namespace dorvale
