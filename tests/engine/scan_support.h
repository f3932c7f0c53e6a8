// Helpers shared by the engine tests: scanning dumps built in memory and finding entries
// by path. Used from the test's own thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "dump_image.h"
#include "memory_source.h"
#include "ntfs_files.h"
#include "record_builder.h"

namespace dorvale::test {

// The dump opened over memory; null (with a test failure) when it cannot be opened.
std::unique_ptr<TNTFS_FILES> OpenDump(std::vector<uint8_t> dump, TFaults faults = {});
// Opened and scanned.
std::unique_ptr<TNTFS_FILES> ScanDump(std::vector<uint8_t> dump, TFaults faults = {});
// `records` completed with the system records, as a dump with a trailer for clusters of C
// bytes (none when C is 0: a raw MFT copy), opened and scanned.
std::unique_ptr<TNTFS_FILES> ScanRecords(TMftImage records, uint32_t C = 4096);
// A scanner with the geometry of a dump (R, C) and no records, for decoding by hand.
std::unique_ptr<TNTFS_FILES> GeometryOnly(uint32_t R = 1024, uint32_t C = 4096);

std::string Utf8(const std::u16string& text);
std::string PathOf(const TNTFS_FILES& s, const TMFT_RECORD* rec);
// Every entry's path, in list order (empty slots left out).
std::vector<std::string> Paths(const TNTFS_FILES& s);
size_t CountPath(const TNTFS_FILES& s, const std::string& path);
// The one entry with this path; null (with a test failure) when there is none or several.
const TMFT_RECORD* Find(const TNTFS_FILES& s, const std::string& path);
size_t LiveEntries(const std::vector<TMFT_RECORD*>& list);
// A finished table: every entry named, every parent a live folder of the table, every chain
// reaching the root (record 5, no parent) without a cycle, folders listed in both lists.
void ExpectConsistentTable(const TNTFS_FILES& s);

}  // namespace dorvale::test
