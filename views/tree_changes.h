// What the folder tree shows of a comparison with another scan: each changed entry of the
// current scan by its record, and the entries only the compared scan had, by the row they
// show under. Built from a TScanDiff off the window's thread; no Qt.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "mft_record.h"

namespace dorvale {

class TScanDiff;

struct TEntryChange {
    int64_t Size = 0;  // after minus before, of everything below a folder
    bool Added = false;
};

// An entry of the compared scan that is gone: its record there and its (negative) change.
struct TRemovedEntry {
    const TMFT_RECORD* Rec = nullptr;
    int64_t Size = 0;
};

using TEntryChanges = std::unordered_map<const TMFT_RECORD*, TEntryChange>;

struct TTreeChanges {
    bool Compared = false;
    TEntryChanges Current;
    // Keyed by the current scan's folder that took the old parent's place, or, where the old
    // parent is gone too, by that removed folder's record: removed folders show their
    // removed contents. In the compared scan's tree order.
    std::unordered_map<const TMFT_RECORD*, std::vector<TRemovedEntry>> Removed;
    size_t RemovedCount = 0;
};

// The changes of `diff`'s current side; the records stay the diff's tables'.
TTreeChanges TreeChangesOf(const TScanDiff& diff);

}  // namespace dorvale
