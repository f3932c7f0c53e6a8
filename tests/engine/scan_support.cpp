/*
 * Opens and scans dumps held in memory, then finds and checks entries by their full paths.
 * OpenDump does the opening, ScanDump adds the scan, and ScanRecords first completes and encodes a
 * set of records. Problems are reported as test failures where they occur, but the caller still
 * gets null or a scanner in error and has to check. Path lookups go through the whole list and
 * build each path anew, which suits small tables.
 */
#include "scan_support.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "names.h"

namespace dorvale::test {

std::unique_ptr<TNTFS_FILES> OpenDump(std::vector<uint8_t> dump, TFaults faults) {
    std::string error;
    auto s = TNTFS_FILES::CreateDump(MemorySource(std::move(dump), faults), "test.MFT", error);
    if (!s) ADD_FAILURE() << "CreateDump failed: " << error;
    return s;
}

std::unique_ptr<TNTFS_FILES> ScanDump(std::vector<uint8_t> dump, TFaults faults) {
    auto s = OpenDump(std::move(dump), faults);
    if (s) s->ProcessMFTRecords(true);
    return s;
}

std::unique_ptr<TNTFS_FILES> ScanRecords(TMftImage records, uint32_t C) {
    // Without a trailer the system records still need a cluster size, and 4096 is used. The image
    // was passed by value, so the caller's stays unchanged.
    PutSystemRecords(records, {C == 0 ? 4096 : C});
    auto s = ScanDump(C == 0 ? MakeDump(records, std::nullopt) : MakeDump(records, C));
    if (s && s->WasError) ADD_FAILURE() << "scan failed: " << s->ErrorMEssage;
    return s;
}

std::unique_ptr<TNTFS_FILES> GeometryOnly(uint32_t R, uint32_t C) {
    return OpenDump(EncodeTrailer(DumpGeometry(R, C, 0)));
}

std::string Utf8(const std::u16string& text) { return Utf16ToBytes(text); }

std::string PathOf(const TNTFS_FILES& s, const TMFT_RECORD* rec) { return Utf8(s.GetFullPath(rec)); }

std::vector<std::string> Paths(const TNTFS_FILES& s) {
    std::vector<std::string> out;
    for (const TMFT_RECORD* r : s.FileList())
        if (r) out.push_back(PathOf(s, r));
    return out;
}

size_t CountPath(const TNTFS_FILES& s, const std::string& path) {
    size_t n = 0;
    for (const TMFT_RECORD* r : s.FileList())
        if (r && PathOf(s, r) == path) ++n;
    return n;
}

const TMFT_RECORD* Find(const TNTFS_FILES& s, const std::string& path) {
    const TMFT_RECORD* found = nullptr;
    size_t n = 0;
    // The search goes on after a match, so that a second entry with the same path is noticed.
    for (const TMFT_RECORD* r : s.FileList())
        if (r && PathOf(s, r) == path) {
            found = r;
            ++n;
        }
    if (n != 1) {
        ADD_FAILURE() << n << " entries with the path " << path;
        return nullptr;
    }
    return found;
}

size_t LiveEntries(const std::vector<TMFT_RECORD*>& list) {
    size_t n = 0;
    for (const TMFT_RECORD* r : list) n += r != nullptr;
    return n;
}

void ExpectConsistentTable(const TNTFS_FILES& s) {
    std::unordered_set<const TMFT_RECORD*> files, dirs;
    for (const TMFT_RECORD* r : s.FileList())
        if (r) files.insert(r);
    for (const TMFT_RECORD* r : s.DirList())
        if (r) dirs.insert(r);
    for (const TMFT_RECORD* d : dirs) EXPECT_TRUE(files.count(d)) << "folder not in the file list";
    for (const TMFT_RECORD* r : files) {
        EXPECT_TRUE(r->IsNamed()) << "unnamed entry, record " << r->RecNo;
        if (r->IsFolder()) {
            EXPECT_TRUE(dirs.count(r)) << PathOf(s, r) << " missing from the folder list";
        }
        const TMFT_RECORD* a = r;
        // A chain without a cycle takes fewer steps than there are entries. In a cycle the walk
        // stops one step past that number, and the check after the loop fails instead of the test
        // hanging.
        size_t steps = 0;
        for (; a->ParentMFTRec && steps <= files.size(); a = a->ParentMFTRec, ++steps) {
            ASSERT_TRUE(files.count(a->ParentMFTRec)) << PathOf(s, r) << ": parent not in the table";
            EXPECT_TRUE(a->ParentMFTRec->IsFolder()) << PathOf(s, r) << ": parent is not a folder";
        }
        EXPECT_LE(steps, files.size()) << PathOf(s, r) << ": a parent cycle";
        EXPECT_EQ(a->RecNo, 5u) << PathOf(s, r) << " does not reach the root";
    }
}

}  // namespace dorvale::test
