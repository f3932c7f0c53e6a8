#include "size_order.h"

#include <algorithm>
#include <unordered_map>

#include "parallel_ranges.h"
#include "upcase.h"

namespace dorvale {

namespace {

constexpr int32_t kNoParent = -1;

// Parents are folders; a damaged table whose entries have other parents falls back to a map
// of every entry.
std::vector<int32_t> ParentPositions(const std::vector<TMFT_RECORD*>& table) {
    std::unordered_map<const TMFT_RECORD*, int32_t> position;
    const auto mapEntries = [&](bool foldersOnly) {
        position.clear();
        for (size_t i = 0; i < table.size(); ++i)
            if (table[i] && (!foldersOnly || table[i]->IsFolder())) position.emplace(table[i], static_cast<int32_t>(i));
    };
    mapEntries(true);
    bool foldersOnly = true;
    std::vector<int32_t> parent(table.size(), kNoParent);
    for (size_t i = 0; i < table.size(); ++i) {
        const TMFT_RECORD* p = table[i] ? table[i]->ParentMFTRec : nullptr;
        if (!p) continue;
        if (foldersOnly && !p->IsFolder()) {
            foldersOnly = false;
            mapEntries(false);
        }
        const auto found = position.find(p);
        if (found != position.end() && found->second != static_cast<int32_t>(i)) parent[i] = found->second;
    }
    return parent;
}

// Folders before files, then by name; the table position keeps equal names stable. Ranks only
// ever decide between files of equal size, so sibling files are put in size order first, which
// spares most name comparisons and leaves the order of equal sizes as it was.
bool SiblingBefore(const std::vector<TMFT_RECORD*>& table, int32_t a, int32_t b) {
    const TMFT_RECORD* x = table[static_cast<size_t>(a)];
    const TMFT_RECORD* y = table[static_cast<size_t>(b)];
    if (x->IsFolder() != y->IsFolder()) return x->IsFolder();
    if (!x->IsFolder() && x->FileSize != y->FileSize) return x->FileSize < y->FileSize;
    const int32_t byName = CompareNames(x->Filename, y->Filename);
    return byName != 0 ? byName < 0 : a < b;
}

}  // namespace

std::vector<uint32_t> TreeOrderRanks(const std::vector<TMFT_RECORD*>& table) {
    return TreeOrderRanks(table, ParentPositions(table));
}

std::vector<uint32_t> TreeOrderRanks(const std::vector<TMFT_RECORD*>& table, const std::vector<int32_t>& parent) {
    const size_t n = table.size();
    // Counting sort of the positions by parent; slot n holds the roots.
    std::vector<uint32_t> groupStart(n + 2, 0);
    for (size_t i = 0; i < n; ++i)
        if (table[i]) ++groupStart[(parent[i] == kNoParent ? n : static_cast<size_t>(parent[i])) + 1];
    for (size_t g = 0; g <= n; ++g) groupStart[g + 1] += groupStart[g];
    std::vector<int32_t> children(groupStart[n + 1]);
    std::vector<uint32_t> fill(groupStart.begin(), groupStart.end() - 1);
    for (size_t i = 0; i < n; ++i)
        if (table[i]) children[fill[parent[i] == kNoParent ? n : static_cast<size_t>(parent[i])]++] = static_cast<int32_t>(i);
    // Groups are independent: split by entry counts, a group belonging to the part it starts in.
    constexpr size_t kEntriesPerPart = 100000;
    RunInParts(children.size() / kEntriesPerPart + 1, [&](size_t part, size_t parts) {
        const uint64_t from = children.size() * part / parts;
        const uint64_t to = children.size() * (part + 1) / parts;
        size_t g = static_cast<size_t>(std::lower_bound(groupStart.begin(), groupStart.end() - 1, from) - groupStart.begin());
        for (; g <= n && groupStart[g] < to; ++g)
            std::sort(children.begin() + groupStart[g], children.begin() + groupStart[g + 1],
                      [&](int32_t a, int32_t b) { return SiblingBefore(table, a, b); });
    });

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

namespace {

// The sort key held by value, so that sorting reads no record.
struct TSortKey {
    uint64_t Size;
    uint32_t Rank;
    uint32_t Position;
};

}  // namespace

TSizeOrderIndex::TSizeOrderIndex(const TNTFS_FILES& scan, TSizeMeasure measure) : FScan(&scan) {
    const std::vector<TMFT_RECORD*>& table = scan.FileList();
    const std::vector<int32_t> parent = ParentPositions(table);
    const std::vector<uint32_t> rank = TreeOrderRanks(table, parent);
    const std::vector<uint32_t> folderOf = FolderIds(table, parent);
    std::vector<TSortKey> keys;
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i] && !table[i]->IsFolder() && !table[i]->Deleted)
            keys.push_back({measure == TSizeMeasure::Allocation ? table[i]->AllocSize : table[i]->FileSize, rank[i],
                            static_cast<uint32_t>(i)});
    std::sort(keys.begin(), keys.end(), [](const TSortKey& a, const TSortKey& b) {
        return a.Size != b.Size ? a.Size > b.Size : a.Rank < b.Rank;
    });
    FFiles.resize(keys.size());
    FNames.resize(keys.size());
    FFolderOf.resize(keys.size());
    constexpr size_t kEntriesPerPart = 100000;
    RunInParts(keys.size() / kEntriesPerPart + 1, [&](size_t part, size_t parts) {
        const size_t from = keys.size() * part / parts, to = keys.size() * (part + 1) / parts;
        for (size_t k = from; k < to; ++k) {
            // Records lie in table order, so this gather would wait on memory at every step.
            if (k + 16 < to) __builtin_prefetch(table[keys[k + 16].Position]);
            const TMFT_RECORD* r = table[keys[k].Position];
            FFiles[k] = r;
            FNames[k] = std::u16string_view(r->Filename ? r->Filename : u"", r->Filename ? r->FilenameLen : 0);
            FFolderOf[k] = folderOf[keys[k].Position];
        }
    });
}

// A file's path is its folder's path, a separator unless that ends with one, and its name;
// that holds while no file is anybody's parent (a damaged table), else the engine builds all.
bool TSizeOrderIndex::FolderPathsHold(const std::vector<TMFT_RECORD*>& table) {
    for (const TMFT_RECORD* r : table)
        if (r && r->ParentMFTRec && !r->ParentMFTRec->IsFolder()) return false;
    return true;
}

// Each file's folder path id by table position; the walk in table order meets folders near
// their files. Table positions the engine must build paths for get kNoFolderPath.
std::vector<uint32_t> TSizeOrderIndex::FolderIds(const std::vector<TMFT_RECORD*>& table,
                                                  const std::vector<int32_t>& parent) {
    std::vector<uint32_t> folderOf(table.size(), kNoFolderPath);
    if (!FolderPathsHold(table)) return folderOf;
    std::vector<uint32_t> idOfFolder(table.size(), kNoFolderPath);
    std::vector<size_t> walk;
    for (size_t i = 0; i < table.size(); ++i) {
        if (!table[i] || table[i]->IsFolder() || parent[i] == kNoParent) continue;
        const auto p = static_cast<size_t>(parent[i]);
        if (table[i]->ParentMFTRec != table[p]) continue;
        const uint32_t id = FolderId(p, table, parent, idOfFolder, walk);
        if (id < kOnCycle) folderOf[i] = id;
    }
    return folderOf;
}

// The path id of the folder at table position `p`, made with those of the folders above it
// that have none yet, each from its parent's: every folder is walked over once. Folders on a
// parent cycle get kOnCycle, and their files' paths are left to the engine.
uint32_t TSizeOrderIndex::FolderId(size_t p, const std::vector<TMFT_RECORD*>& table, const std::vector<int32_t>& parent,
                                   std::vector<uint32_t>& idOfFolder, std::vector<size_t>& walk) {
    walk.clear();
    bool reachedTop = false;
    size_t a = p;
    while (idOfFolder[a] == kNoFolderPath) {
        idOfFolder[a] = kOnWalk;
        walk.push_back(a);
        if (parent[a] == kNoParent) {
            reachedTop = true;
            break;
        }
        a = static_cast<size_t>(parent[a]);
    }
    uint32_t above = reachedTop ? kNoFolderPath : idOfFolder[a];
    if (above == kOnWalk) above = kOnCycle;
    const char16_t separator = FScan->PathSeparator();
    for (size_t k = walk.size(); k-- > 0;) {
        const size_t at = walk[k];
        if (above == kOnCycle) {
            idOfFolder[at] = kOnCycle;
            continue;
        }
        const TMFT_RECORD* f = table[at];
        TFolderPath entry{above, std::u16string_view(f->Filename ? f->Filename : u"",
                                                     f->Filename ? std::char_traits<char16_t>::length(f->Filename) : 0),
                          {}, false};
        if (above == kNoFolderPath) {
            entry.Path = FScan->GetFullPath(f);
            entry.Cached = true;
        } else if (const TFolderPath& up = FFolderPaths[above];
                   up.Cached && up.Path.size() + 1 + entry.Name.size() <= kCachedPathUnits) {
            entry.Path.reserve(up.Path.size() + 1 + entry.Name.size());
            entry.Path = up.Path;
            if (entry.Path.empty() || entry.Path.back() != separator) entry.Path.push_back(separator);
            entry.Path.append(entry.Name);
            entry.Cached = true;
        }
        above = static_cast<uint32_t>(FFolderPaths.size());
        idOfFolder[at] = above;
        FFolderPaths.push_back(std::move(entry));
    }
    return idOfFolder[p];
}

// Folders too deep for a kept path take their nearest kept ancestor's and add the names below.
void TSizeOrderIndex::FolderPath(uint32_t id, std::u16string& out) const {
    std::vector<uint32_t> below;
    while (!FFolderPaths[id].Cached) {
        below.push_back(id);
        id = FFolderPaths[id].Parent;
    }
    out.assign(FFolderPaths[id].Path);
    const char16_t separator = FScan->PathSeparator();
    for (auto it = below.rbegin(); it != below.rend(); ++it) {
        if (out.empty() || out.back() != separator) out.push_back(separator);
        out.append(FFolderPaths[*it].Name);
    }
}

void TSizeOrderIndex::FullPath(size_t i, std::u16string& out) const {
    const TMFT_RECORD* r = FFiles[i];
    if (FFolderOf[i] == kNoFolderPath) {
        out = FScan->GetFullPath(r);
        return;
    }
    const char16_t separator = FScan->PathSeparator();
    FolderPath(FFolderOf[i], out);
    if (out.empty() || out.back() != separator) out.push_back(separator);
    out.append(r->Filename ? r->Filename : u"", r->Filename ? std::char_traits<char16_t>::length(r->Filename) : 0);
}

}  // namespace dorvale
