// Paths, ancestry and the orderings of the table.
#include <algorithm>
#include <stdexcept>

#include "ntfs_files.h"
#include "upcase.h"

namespace dorvale {

namespace {

constexpr int kMaxAncestorSteps = 256;

size_t NameLength(const char16_t* name) {
    size_t n = 0;
    if (name)
        while (name[n]) ++n;
    return n;
}

// Bounds every chain walk so a parent cycle cannot hang a caller.
constexpr size_t kMaxChain = 1u << 20;

int32_t SiblingOrder(const TMFT_RECORD* x, const TMFT_RECORD* y) {
    if (x->IsFolder() != y->IsFolder()) return x->IsFolder() ? -1 : 1;
    if (x->SubFoldersTotSize == y->SubFoldersTotSize) return CompareNames(x->Filename, y->Filename);
    return x->SubFoldersTotSize > y->SubFoldersTotSize ? -1 : 1;
}

}  // namespace

std::u16string TNTFS_FILES::GetFullPath(const TMFT_RECORD* rec) const {
    if (!rec) return {};
    std::vector<const TMFT_RECORD*> chain;
    for (const TMFT_RECORD* a = rec; a && chain.size() < kMaxChain; a = a->ParentMFTRec)
        chain.push_back(a);
    std::u16string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin() && (path.empty() || path.back() != FPathSeparator))
            path.push_back(FPathSeparator);
        path.append((*it)->Filename ? (*it)->Filename : u"", NameLength((*it)->Filename));
    }
    if (!rec->ParentMFTRec && path.size() == 2 && path.back() != FPathSeparator)
        path.push_back(FPathSeparator);
    return path;
}

std::u16string TNTFS_FILES::GetFullPathOfParent(const TMFT_RECORD* rec) const {
    return rec ? GetFullPath(rec->ParentMFTRec) : std::u16string();
}

bool TNTFS_FILES::IsAncestor(const TMFT_RECORD* anc, const TMFT_RECORD* rec) {
    const TMFT_RECORD* r = rec;
    for (int step = 0; step < kMaxAncestorSteps; ++step) {
        if (!r) return false;
        r = r->ParentMFTRec;
        if (r == anc) return true;
    }
    return false;
}

bool TNTFS_FILES::FindSiblingAncestors(const TMFT_RECORD* a, const TMFT_RECORD* b,
                                       const TMFT_RECORD*& x, const TMFT_RECORD*& y) {
    size_t ys = 0;
    for (const TMFT_RECORD* yy = b; yy && ys < kMaxChain; yy = yy->ParentMFTRec, ++ys) {
        size_t xs = 0;
        for (const TMFT_RECORD* xx = a; xx && xs < kMaxChain; xx = xx->ParentMFTRec, ++xs) {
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

// Builds the order of CompareTreeSizeOrder without pairwise ancestor walks: children
// grouped under their parent, siblings sorted once, then emitted depth first.
void TNTFS_FILES::SortTreeSizeOrder() {
    std::vector<TMFT_RECORD*> live;
    live.reserve(FFileList.size());
    for (TMFT_RECORD* e : FFileList)
        if (e) live.push_back(e);
    const size_t emptySlots = FFileList.size() - live.size();

    // Children of each parent are contiguous after sorting by (parent, sibling order).
    std::unordered_map<const TMFT_RECORD*, uint32_t> slotOf;
    slotOf.reserve(FDirList.size() + 1);
    uint32_t nextSlot = 1;  // slot 0: top-level entries
    for (TMFT_RECORD* e : live)
        if (e->IsFolder()) slotOf.emplace(e, nextSlot++);
    auto parentSlot = [&](const TMFT_RECORD* e) -> uint32_t {
        if (!e->ParentMFTRec) return 0;
        auto it = slotOf.find(e->ParentMFTRec);
        return it == slotOf.end() ? 0 : it->second;
    };
    std::vector<std::pair<uint32_t, TMFT_RECORD*>> keyed;
    keyed.reserve(live.size());
    for (TMFT_RECORD* e : live) keyed.emplace_back(parentSlot(e), e);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& l, const auto& r) {
        if (l.first != r.first) return l.first < r.first;
        return SiblingOrder(l.second, r.second) < 0;
    });
    std::vector<uint32_t> firstChild(nextSlot + 1, 0);
    for (const auto& k : keyed) ++firstChild[k.first + 1];
    for (size_t s = 1; s < firstChild.size(); ++s) firstChild[s] += firstChild[s - 1];

    std::vector<TMFT_RECORD*> ordered;
    ordered.reserve(FFileList.size());
    std::vector<std::pair<uint32_t, uint32_t>> stack;  // (next child, end) per open folder
    stack.emplace_back(firstChild[0], firstChild[1]);
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.first == top.second) {
            stack.pop_back();
            continue;
        }
        TMFT_RECORD* e = keyed[top.first++].second;
        ordered.push_back(e);
        if (e->IsFolder()) {
            const uint32_t s = slotOf[e];
            stack.emplace_back(firstChild[s], firstChild[s + 1]);
        }
    }
    // Entries on a parent cycle are reachable from no top-level entry; keep them after the tree.
    if (ordered.size() < live.size()) {
        std::unordered_map<const TMFT_RECORD*, bool> placed;
        for (auto* e : ordered) placed[e] = true;
        for (auto* e : live)
            if (!placed.count(e)) ordered.push_back(e);
    }
    ordered.resize(ordered.size() + emptySlots, nullptr);
    FFileList.swap(ordered);
}

}  // namespace dorvale
