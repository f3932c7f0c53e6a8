// What "how big" means for the rows, the treemap and the file list: the bytes a file holds
// or the bytes it takes on the disk (a sparse file takes almost none).
#pragma once
#include <cstdint>

#include "mft_record.h"

namespace dorvale {

enum class TSizeMeasure : uint8_t { Size, Allocation };

// A file's own bytes, a folder's (or a file-group copy's) subtree total, by the measure.
inline uint64_t MeasuredSize(const TMFT_RECORD& r, TSizeMeasure measure) {
    if (measure == TSizeMeasure::Allocation) return r.DoNotCountFlag ? r.AllocSize : r.SubFoldersTotSizeAlloc;
    return r.DoNotCountFlag ? r.FileSize : r.SubFoldersTotSize;
}

}  // namespace dorvale
