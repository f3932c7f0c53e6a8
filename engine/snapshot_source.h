// A snapshot (snapshot.h) as a scan source: the whole file read and checked, then entered
// into the table; a damaged, cut or newer-format snapshot fails the scan with nothing entered.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "scan_source.h"
#include "snapshot.h"

namespace dorvale {

class TByteSource;

// True when `head` (at least snapshot::kHeadSize bytes from the file's start) opens a snapshot.
bool StartsLikeSnapshot(const uint8_t* head, size_t size);

// Null with `error` when the head names a format this program cannot read.
std::unique_ptr<TScanSource> OpenSnapshotSource(std::unique_ptr<TByteSource> file, const std::string& target,
                                                std::string& error);

// Enters a snapshot's bytes into `table` (cleared first); false with `error`, the table left
// empty, when they are not a whole snapshot of a format this program reads. `info` gets what
// the snapshot says of its scan.
bool DecodeSnapshot(std::string_view bytes, TFileTable& table, TSnapshotInfo& info, std::string& error);

}  // namespace dorvale
