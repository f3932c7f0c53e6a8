// Checks a fuzz target makes on a finished table; a violation aborts, which libFuzzer
// reports as a crash with the input that caused it. Called on the fuzzing thread only.
#pragma once
#include <cstddef>

#include "scan_sequence.h"

namespace dorvale::fuzz {

// After ProcessMFTRecords: folders of FDirList are entries of FFileList, parents are live
// folders, every chain ends within `deepestChain` entries (an ncdu export's nesting limit; 0:
// the table's size, which only a cycle could exceed).
void CheckTable(const TNTFS_FILES& s, size_t deepestChain = 0);

// After SortTreeSizeOrder: empty slots last, and every entry in order under CompareTreeSizeOrder
// (pairwise for small tables, neighbours for large ones).
void CheckTreeSizeOrder(const TNTFS_FILES& s);

// Builds every entry's full path.
void BuildAllPaths(const TNTFS_FILES& s);

// A scanner's whole life after creation through the scan sequence, with the checks above:
// the table after reading, the tree order and the paths after sorting.
TScanOutcome ScanAndCheck(TNTFS_FILES& s, size_t deepestChain = 0);

}  // namespace dorvale::fuzz
