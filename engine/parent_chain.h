// Walks up ParentMFTRec chains. A chain may be cut short by a bad parent reference or run in
// a circle, so no walk trusts it to end; a sound chain may be as deep as the volume allows.
#pragma once
#include <cstddef>

#include "mft_record.h"

namespace dorvale {

struct TParentChain {
    size_t Length = 0;  // distinct records: rec, its parent, ... up to the end or the first repeat
    bool Ends = true;   // false when the chain runs into a cycle
};

// Writes nothing, so any thread may walk it.
TParentChain MeasureParentChain(const TMFT_RECORD* rec);
inline size_t ParentChainLength(const TMFT_RECORD* rec) { return MeasureParentChain(rec).Length; }

}  // namespace dorvale
