#include "sibling_groups.h"

#include <algorithm>

#include "parallel_ranges.h"

namespace dorvale {

namespace {

constexpr size_t kEntriesPerPart = 100000;

struct TPartRange {
    size_t From;
    size_t To;
};

TPartRange RangeOf(size_t size, size_t part, size_t parts) {
    return {size * part / parts, size * (part + 1) / parts};
}

}  // namespace

// A counting sort split over parts of the list: each part counts its entries per group, the
// counts become each part's place in every group, and each part then fills its places, so a
// group holds its entries in list order. One count per group and part: the parts are as few
// as keep those counts within one per entry.
TSiblingGroups GroupSiblings(const std::vector<TMFT_RECORD*>& list) {
    const size_t wanted = list.size() / kEntriesPerPart + 1;
    std::vector<std::vector<TMFT_RECORD*>> folders(wanted);  // each part's, in list order
    std::vector<size_t> live(wanted, 0);
    const size_t parts = RunInParts(wanted, [&](size_t part, size_t parts) {
        const TPartRange r = RangeOf(list.size(), part, parts);
        size_t n = 0;
        for (size_t i = r.From; i < r.To; ++i)
            if (TMFT_RECORD* e = list[i]) {
                ++n;
                if (e->IsFolder()) folders[part].push_back(e);
            }
        live[part] = n;
    });
    TSiblingGroups groups;
    size_t slots = 1;
    std::vector<size_t> firstSlot(parts);
    for (size_t p = 0; p < parts; ++p) {
        firstSlot[p] = slots;
        slots += folders[p].size();
        groups.Live += live[p];
    }
    groups.Folders.resize(slots);
    RunInParts(parts, [&](size_t part, size_t) {
        uint32_t slot = static_cast<uint32_t>(firstSlot[part]);
        for (TMFT_RECORD* f : folders[part]) {
            groups.Folders[slot] = f;
            f->WorkSlot = slot++;
        }
        folders[part] = {};
    });

    const size_t countParts = std::max<size_t>(1, std::min(parts, groups.Live / slots));
    std::unique_ptr<uint32_t[]> groupOf(new uint32_t[list.size()]);  // each live entry's group
    std::vector<std::vector<uint32_t>> place(countParts);
    RunInParts(countParts, [&](size_t part, size_t parts) {
        const TPartRange r = RangeOf(list.size(), part, parts);
        std::vector<uint32_t>& count = place[part];
        count.assign(slots, 0);
        for (size_t i = r.From; i < r.To; ++i)
            if (const TMFT_RECORD* e = list[i]) {
                groupOf[i] = e->ParentMFTRec ? e->ParentMFTRec->WorkSlot : 0;
                ++count[groupOf[i]];
            }
    });
    groups.Start.resize(slots + 1);
    uint32_t next = 0;
    for (size_t g = 0; g < slots; ++g) {
        groups.Start[g] = next;
        for (std::vector<uint32_t>& count : place) {
            const uint32_t n = count[g];
            count[g] = next;
            next += n;
        }
    }
    groups.Start[slots] = next;
    groups.Children.reset(new TMFT_RECORD*[groups.Live]);
    RunInParts(countParts, [&](size_t part, size_t parts) {
        const TPartRange r = RangeOf(list.size(), part, parts);
        std::vector<uint32_t>& at = place[part];
        for (size_t i = r.From; i < r.To; ++i)
            if (TMFT_RECORD* e = list[i]) groups.Children[at[groupOf[i]]++] = e;
    });
    return groups;
}

void ForGroupRanges(const TSiblingGroups& groups, const std::function<void(size_t, size_t)>& body) {
    const size_t entries = groups.Live;
    const size_t count = groups.Groups();
    RunInParts(entries / kEntriesPerPart + 1, [&](size_t part, size_t parts) {
        const TPartRange r = RangeOf(entries, part, parts);
        // A group belongs to the part in which it starts.
        auto startOf = [&](uint64_t at) {
            return static_cast<size_t>(std::lower_bound(groups.Start.begin(), groups.Start.end() - 1, at) -
                                       groups.Start.begin());
        };
        const size_t first = startOf(r.From);
        const size_t last = part + 1 == parts ? count : startOf(r.To);
        if (first < last) body(first, last);
    });
}

}  // namespace dorvale
