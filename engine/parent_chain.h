// Limits of every walk up ParentMFTRec chains. A chain may be cut short by a bad parent
// reference or run in a circle, so no walk trusts it to end.
#pragma once
#include <cstddef>

#include "mft_record.h"

namespace dorvale {

// A sound chain reaches the root within this many steps; deeper entries count as orphans.
constexpr size_t kMaxParentSteps = 256;

// The number of distinct records on the chain rec, its parent, its parent's parent, ...:
// all of them when the chain ends, else up to the first repeat. Writes nothing, so any
// thread may walk it.
size_t ParentChainLength(const TMFT_RECORD* rec);

}  // namespace dorvale
