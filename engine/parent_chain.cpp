#include "parent_chain.h"

namespace dorvale {

// Brent's cycle finding: reads the chain a few times over and needs no marks.
TParentChain MeasureParentChain(const TMFT_RECORD* rec) {
    if (!rec) return {0, true};
    size_t power = 1, cycle = 1, steps = 1;
    const TMFT_RECORD* slow = rec;
    const TMFT_RECORD* fast = rec->ParentMFTRec;
    for (; fast != slow; fast = fast->ParentMFTRec, ++cycle, ++steps) {
        if (!fast) return {steps, true};
        if (power == cycle) {
            slow = fast;
            power *= 2;
            cycle = 0;
        }
    }
    // A cycle of `cycle` records, entered after `tail` others.
    const TMFT_RECORD* behind = rec;
    const TMFT_RECORD* ahead = rec;
    for (size_t i = 0; i < cycle; ++i) ahead = ahead->ParentMFTRec;
    size_t tail = 0;
    for (; behind != ahead; behind = behind->ParentMFTRec, ahead = ahead->ParentMFTRec) ++tail;
    return {tail + cycle, false};
}

}  // namespace dorvale
