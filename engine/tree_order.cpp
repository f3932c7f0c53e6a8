// Paths, ancestry and the orderings of the table.
#include <algorithm>
#include <stdexcept>

#include "file_table.h"
#include "ntfs_files.h"
#include "parent_chain.h"
#include "sibling_groups.h"
#include "upcase.h"

namespace dorvale {

namespace {

size_t NameLength(const char16_t* name) {
    size_t n = 0;
    if (name)
        while (name[n]) ++n;
    return n;
}

int32_t SiblingOrder(const TMFT_RECORD* x, const TMFT_RECORD* y) {
    if (x->IsFolder() != y->IsFolder()) return x->IsFolder() ? -1 : 1;
    if (x->SubFoldersTotSize == y->SubFoldersTotSize) return CompareNames(x->Filename, y->Filename);
    return x->SubFoldersTotSize > y->SubFoldersTotSize ? -1 : 1;
}

}  // namespace

std::u16string TNTFS_FILES::GetFullPath(const TMFT_RECORD* rec) const {
    if (!rec) return {};
    std::vector<const TMFT_RECORD*> chain(ParentChainLength(rec));
    const TMFT_RECORD* a = rec;
    for (const TMFT_RECORD*& link : chain) {
        link = a;
        a = a->ParentMFTRec;
    }
    const char16_t separator = PathSeparator();
    std::u16string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin() && (path.empty() || path.back() != separator))
            path.push_back(separator);
        path.append((*it)->Filename ? (*it)->Filename : u"", NameLength((*it)->Filename));
    }
    // A drive root "C:" reads "C:\"; a root named by a mount point ("/q") stays as it is.
    if (!rec->ParentMFTRec && separator == u'\\' && path.size() == 2 && path.back() != separator)
        path.push_back(separator);
    return path;
}

bool TNTFS_FILES::IsAncestor(const TMFT_RECORD* anc, const TMFT_RECORD* rec) {
    if (!rec) return false;
    const TParentChain chain = MeasureParentChain(rec);
    const TMFT_RECORD* r = rec;
    for (size_t step = 0; step < chain.Length; ++step) {
        r = r->ParentMFTRec;
        if (r == anc) return true;
    }
    return false;
}

namespace {

const TMFT_RECORD* Up(const TMFT_RECORD* r, size_t steps) {
    for (; steps > 0; --steps) r = r->ParentMFTRec;
    return r;
}

}  // namespace

// Where both chains end, the pair lies at the same height above the tops: level the deeper
// one, then climb both together. Only chains that run into a cycle are searched pair by pair.
bool TNTFS_FILES::FindSiblingAncestors(const TMFT_RECORD* a, const TMFT_RECORD* b,
                                       const TMFT_RECORD*& x, const TMFT_RECORD*& y) {
    if (!a || !b) return false;
    const TParentChain ac = MeasureParentChain(a), bc = MeasureParentChain(b);
    if (ac.Ends && bc.Ends) {
        const TMFT_RECORD* xx = Up(a, ac.Length > bc.Length ? ac.Length - bc.Length : 0);
        const TMFT_RECORD* yy = Up(b, bc.Length > ac.Length ? bc.Length - ac.Length : 0);
        while (xx->ParentMFTRec != yy->ParentMFTRec) {
            xx = xx->ParentMFTRec;
            yy = yy->ParentMFTRec;
        }
        x = xx;
        y = yy;
        return true;
    }
    const TMFT_RECORD* yy = b;
    for (size_t ys = 0; ys < bc.Length; ++ys, yy = yy->ParentMFTRec) {
        const TMFT_RECORD* xx = a;
        for (size_t xs = 0; xs < ac.Length; ++xs, xx = xx->ParentMFTRec) {
            if (xx->ParentMFTRec == yy->ParentMFTRec) {
                x = xx;
                y = yy;
                return true;
            }
        }
    }
    return false;
}

int32_t TNTFS_FILES::CompareTreeOrder(const TMFT_RECORD* a, const TMFT_RECORD* b) {
    if (!a || !b) return !a && !b ? 0 : (!a ? 1 : -1);
    if (IsAncestor(a, b)) return -1;
    if (IsAncestor(b, a)) return 1;
    const TMFT_RECORD *x = nullptr, *y = nullptr;
    if (!FindSiblingAncestors(a, b, x, y)) throw std::runtime_error("no common ancestors found!");
    if (x->IsFolder() == y->IsFolder()) return CompareNames(x->Filename, y->Filename);
    return x->IsFolder() ? -1 : 1;
}

int32_t TNTFS_FILES::CompareTreeSizeOrder(const TMFT_RECORD* a, const TMFT_RECORD* b) {
    if (!a || !b) return !a && !b ? 0 : (!a ? 1 : -1);
    const TMFT_RECORD *x = a, *y = b;
    if (a->ParentMFTRec != b->ParentMFTRec) {
        if (IsAncestor(a, b)) return -1;
        if (IsAncestor(b, a)) return 1;
        if (!FindSiblingAncestors(a, b, x, y))
            throw std::runtime_error("no common ancestors found!");
    }
    return SiblingOrder(x, y);
}

int32_t TNTFS_FILES::CompareSizeDesc(const TMFT_RECORD* a, const TMFT_RECORD* b) {
    if (!a || !b) return !a && !b ? 0 : (!a ? 1 : -1);
    if (a->FileSize != b->FileSize) return a->FileSize > b->FileSize ? -1 : 1;
    return CompareTreeOrder(a, b);
}

namespace {

// Sorts every group of siblings, split over threads, and notes each entry's slot (0 for a
// file) beside it, so the walk that follows never reads the records; the folders' slots are
// cleared in passing.
std::unique_ptr<uint32_t[]> SortSiblingGroups(TSiblingGroups& groups) {
    std::unique_ptr<uint32_t[]> slotOf(new uint32_t[groups.Live]);
    ForGroupRanges(groups, [&](size_t first, size_t last) {
        for (size_t g = first; g < last; ++g) {
            TMFT_RECORD** begin = groups.Children.get() + groups.Start[g];
            TMFT_RECORD** end = groups.Children.get() + groups.Start[g + 1];
            std::stable_sort(begin, end, [](const TMFT_RECORD* a, const TMFT_RECORD* b) { return SiblingOrder(a, b) < 0; });
        }
        for (size_t k = groups.Start[first]; k < groups.Start[last]; ++k) {
            TMFT_RECORD* e = groups.Children[k];
            slotOf[k] = e->WorkSlot;
            e->WorkSlot = 0;
        }
    });
    return slotOf;
}

}  // namespace

// Builds the order of CompareTreeSizeOrder without pairwise ancestor walks: children are
// grouped under their parent, each group is sorted once, and the tree is emitted depth first.
// Extra memory stays at one pointer and two slot numbers per entry.
void TFileTable::SortTreeSizeOrder() {
    RecountRemoved();
    TSiblingGroups groups = GroupSiblings(FFileList);
    const std::unique_ptr<uint32_t[]> slotOf = SortSiblingGroups(groups);
    TMFT_RECORD* const* children = groups.Children.get();
    const std::vector<uint32_t>& groupStart = groups.Start;
    const size_t live = groups.Live;

    // Every live entry sits in `children` now, so the list takes the order in place instead of
    // a second list of fresh memory.
    size_t placedCount = 0;
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // (next child, end) per open folder
    stack.emplace_back(groupStart[0], groupStart[1]);
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.first == top.second) {
            stack.pop_back();
            continue;
        }
        const uint32_t k = top.first++;
        FFileList[placedCount++] = children[k];
        if (const uint32_t s = slotOf[k]) stack.emplace_back(groupStart[s], groupStart[s + 1]);
    }
    // Entries on a parent cycle hang below no top-level entry; keep them after the tree.
    if (placedCount < live) {
        std::unordered_map<const TMFT_RECORD*, bool> placed;
        for (size_t i = 0; i < placedCount; ++i) placed[FFileList[i]] = true;
        for (size_t k = 0; k < live; ++k)
            if (!placed.count(children[k])) FFileList[placedCount++] = children[k];
    }
    std::fill(FFileList.begin() + static_cast<std::ptrdiff_t>(placedCount), FFileList.end(), nullptr);
    FInTreeOrder = true;
}

}  // namespace dorvale
