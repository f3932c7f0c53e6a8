// Snapshots: a whole scan result kept in a compact file (every folder and every file: names,
// sizes, allocations, times, attributes and identities; the folder totals follow from them as
// after any scan), written whole
// through a temporary file and read back as a scan source (snapshot_source.h).
// Writing reads a table no one writes meanwhile; any thread.
#pragma once
#include <cstdint>
#include <string>

#include "file_table.h"
#include "scan_source.h"

namespace dorvale {

// What a snapshot says of the scan it keeps.
struct TSnapshotInfo {
    std::string Target;       // what was scanned
    int64_t ScanTimeMs = 0;   // when, in milliseconds since 1970 (UTC)
    TScanTraits Traits;       // of the scan's source; a snapshot's own are not mounted here
};

// The snapshot's bytes of `table` (totalled and in tree order; removed entries left out).
// False with `error` when it cannot be compressed.
bool EncodeSnapshot(const TFileTable& table, const TSnapshotInfo& info, std::string& bytes, std::string& error);
// Writes the snapshot to `output` through a temporary file beside it, given the name only
// when complete; an existing `output` is replaced. False with `error` on failure.
bool WriteSnapshot(const TFileTable& table, const TSnapshotInfo& info, const std::string& output, std::string& error);

}  // namespace dorvale
