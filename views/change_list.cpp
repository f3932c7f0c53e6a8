/*
 * Walks the size index once, keeps the entries with a nonzero change that the matcher takes, then
 * sorts them and cuts the list to the limit.
 */
#include "change_list.h"

#include <algorithm>

#include "file_search.h"

namespace dorvale {

namespace {

uint64_t Magnitude(int64_t change) {
    // Negated as unsigned because the lowest int64_t has no positive counterpart; its magnitude
    // comes out as 2^63.
    return change < 0 ? uint64_t{0} - static_cast<uint64_t>(change) : static_cast<uint64_t>(change);
}

}  // namespace

int CompareChanges(int64_t a, int64_t b) {
    if (Magnitude(a) != Magnitude(b)) return Magnitude(a) > Magnitude(b) ? -1 : 1;
    // Equal magnitudes leave only the sign to differ: +5 lists before -5.
    if (a != b) return a > b ? -1 : 1;
    return 0;
}

std::vector<const TMFT_RECORD*> ListLargestChanges(const TSizeOrderIndex& index,
                                                   const TEntryChanges& changes,
                                                   const TNameMatcher& matcher, bool fullPath, int32_t max,
                                                   const std::function<bool()>& every10000) {
    struct TChanged {
        const TMFT_RECORD* Rec;
        int64_t Change;
    };
    std::vector<TChanged> found;
    std::u16string path;
    for (size_t i = 0; i < index.Size() && !changes.empty(); ++i) {
        if ((i + 1) % 10000 == 0 && every10000 && !every10000()) break;
        const auto change = changes.find(index.At(i));
        // Looked up before the name test, so a full path is built only for entries that changed.
        if (change == changes.end() || change->second.Size == 0) continue;
        if (!matcher.Empty()) {
            if (fullPath) index.FullPath(i, path);
            if (!matcher.Matches(fullPath ? std::u16string_view(path) : index.Name(i))) continue;
        }
        found.push_back({index.At(i), change->second.Size});
    }
    // Stable, because equal changes compare as 0 and must stay in index order. After an early stop
    // this sorts what was found until then.
    std::stable_sort(found.begin(), found.end(),
                     [](const TChanged& a, const TChanged& b) { return CompareChanges(a.Change, b.Change) < 0; });
    const auto limit = static_cast<size_t>(EffectiveMax(max));
    std::vector<const TMFT_RECORD*> out;
    out.reserve(std::min(limit, found.size()));
    for (size_t k = 0; k < found.size() && k < limit; ++k) out.push_back(found[k].Rec);
    return out;
}

}  // namespace dorvale
