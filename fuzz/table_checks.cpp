/*
 * Aborts the process when a scanned table breaks a structural rule. ScanAndCheck drives the scan
 * sequence and hooks the checks in at two points: parent links are checked right after reading,
 * and the order and the full paths once the table is sorted. The paths are built after the parent
 * check, which has by then ruled out a cycle.
 */
#include "table_checks.h"

#include <cstdio>
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ntfs_files.h"
#include "scan_sequence.h"

namespace dorvale::fuzz {

namespace {

// Comparing all pairs of 300 entries takes 44850 calls and also catches an order that is not
// transitive, which neighbours alone could miss.
constexpr size_t kPairwiseLimit = 300;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "table check failed: %s\n", what);
    std::abort();
}

void Expect(bool ok, const char* what) {
    if (!ok) Fail(what);
}

}  // namespace

void CheckTable(const TNTFS_FILES& s, size_t deepestChain) {
    std::unordered_set<const TMFT_RECORD*> files;
    for (const TMFT_RECORD* r : s.FileList())
        if (r) files.insert(r);
    for (const TMFT_RECORD* d : s.DirList())
        if (d) Expect(files.count(d) == 1, "a folder of the folder list is not in the file list");
    const size_t deepest = deepestChain != 0 ? deepestChain : files.size();
    // Steps from each record to its chain's end, worked out once per record.
    std::unordered_map<const TMFT_RECORD*, size_t> steps;
    std::vector<const TMFT_RECORD*> path;
    for (const TMFT_RECORD* r : files) {
        // A root's whole path may run past the 255 units its length can say.
        const bool longRoot = !r->ParentMFTRec && r->FilenameLen == 255;
        Expect(r->FilenameLen == 0 || longRoot || r->Filename[r->FilenameLen] == 0, "name not terminated");
        path.clear();
        size_t known = 0;
        for (const TMFT_RECORD* a = r; a->ParentMFTRec; a = a->ParentMFTRec) {
            // An earlier record already passed through this one, so its count stands for the rest
            // of the chain. A cycle never gets a stored count and keeps the path growing until the
            // depth check stops it.
            if (const auto it = steps.find(a); it != steps.end()) {
                known = it->second;
                break;
            }
            Expect(files.count(a->ParentMFTRec) == 1, "a parent is not in the table");
            Expect(a->ParentMFTRec->IsFolder(), "a parent is not a folder");
            path.push_back(a);
            Expect(path.size() <= deepest, "a chain deeper than the table allows");
        }
        // Counts from the chain's end back to the record: for file a in folder b under root c, c
        // has no parent and is not stored, b gets 1 and a gets 2.
        for (size_t i = path.size(); i-- > 0;) {
            Expect(++known <= deepest, "a chain deeper than the table allows");
            steps.emplace(path[i], known);
        }
    }
}

void CheckTreeSizeOrder(const TNTFS_FILES& s) {
    const std::vector<TMFT_RECORD*>& list = s.FileList();
    size_t live = 0;
    while (live < list.size() && list[live]) ++live;
    for (size_t i = live; i < list.size(); ++i) Expect(list[i] == nullptr, "an entry after an empty slot");
    for (size_t i = 0; i + 1 < live; ++i) {
        const size_t last = live <= kPairwiseLimit ? live : i + 2;
        for (size_t j = i + 1; j < last; ++j)
            Expect(TNTFS_FILES::CompareTreeSizeOrder(list[i], list[j]) <= 0, "entries out of tree-size order");
    }
}

void BuildAllPaths(const TNTFS_FILES& s) {
    size_t total = 0;
    for (const TMFT_RECORD* r : s.FileList())
        if (r) total += s.GetFullPath(r).size();
    Expect(total < (size_t{1} << 40), "absurd path lengths");
}

TScanOutcome ScanAndCheck(TNTFS_FILES& s, size_t deepestChain) {
    TScanSequence sequence;
    sequence.After(TScanPhase::Read, [deepestChain](TNTFS_FILES& scan) {
        CheckTable(scan, deepestChain);
        return true;
    });
    sequence.After(TScanPhase::Ordered, [](TNTFS_FILES& scan) {
        CheckTreeSizeOrder(scan);
        BuildAllPaths(scan);
        return true;
    });
    return sequence.Run(s);
}

}  // namespace dorvale::fuzz
