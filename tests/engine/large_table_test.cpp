// Totals and tree order of a table large enough to be split over threads, against sums walked
// up every chain and the comparers' order of neighbouring siblings.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>

#include "byte_source.h"
#include "ntfs_files.h"
#include "record_store.h"
#include "scan_support.h"

namespace dorvale::test {
namespace {

// A source without any bytes, which lets CreateDump make a scan whose records are then added by
// hand.
class TEmptySource final : public TByteSource {
public:
    int64_t ReadAt(uint8_t*, size_t, uint64_t) override { return 0; }
    uint64_t Size() const override { return 0; }
};

// The plain fields sum the whole subtree, the Own ones count direct children. Newest is taken from
// files alone and stays 0 for a folder without files below it.
struct TExpected {
    uint64_t Size = 0, Alloc = 0, OwnSize = 0;
    int32_t Files = 0, Dirs = 0, OwnFiles = 0, OwnDirs = 0;
    double Newest = 0;
};

// Folders under random earlier folders, files under random folders with one folder holding
// most of them, so groups and parts cut across each other; sizes and times from small sets.
std::unique_ptr<TNTFS_FILES> LargeTable(uint32_t seed) {
    std::string error;
    auto scan = TNTFS_FILES::CreateDump(std::make_unique<TEmptySource>(), "table", error);
    std::mt19937 rng(seed);
    // Fills a record by hand and adds it to the scan, bypassing the decoder.
    auto add = [&](uint64_t recno, uint64_t parent, bool folder, uint64_t size, std::u16string name) {
        TMFT_RECORD rec;
        rec.RecNo = recno;
        rec.ParentRec = parent;
        rec.FileRecFlags = folder ? kRecInUse | kRecDirectory : kRecInUse;
        rec.FileSize = size;
        // Rounds up to whole 4096-byte units: 0 stays 0, 1 becomes 4096 and 5000 becomes 8192.
        rec.AllocSize = (size + 4095) / 4096 * 4096;
        // Just 50 different dates, 45000 to 45049, so equal dates are common.
        rec.ModifiedDate = 45000 + rng() % 50;
        SetRecordName(scan->Store(), rec, name.data(), name.size());
        scan->AddRecord(rec, false);
    };
    // The root is record 5 and names itself as its parent.
    add(5, 5, true, 0, u"C:");
    std::vector<uint64_t> folders = {5};
    uint64_t next = 24;
    for (int i = 0; i < 45000; ++i) {
        // The parent is drawn before the new number joins the list, so a folder can become neither
        // its own parent nor part of a cycle.
        const uint64_t parent = folders[rng() % folders.size()];
        folders.push_back(next);
        // The last character, 0x100 + i, makes each folder name unique. It reaches 0xB0C7 at i =
        // 44999, which stays below the surrogate range.
        add(next++, parent, true, 0, u"d" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                        static_cast<char16_t>(u'0' + i % 7) + static_cast<char16_t>(0x100 + i));
    }
    const uint64_t sizes[] = {0, 1, 4096, 5000, 1u << 20};
    for (int i = 0; i < 330000; ++i) {
        // Odd files go to folders[1] to folders[40], so 165000 of the 330000 share forty folders,
        // about 4100 each. The even ones spread over the whole table.
        const uint64_t parent = i % 2 ? folders[1 + rng() % 40] : folders[rng() % folders.size()];
        std::u16string name = u"f";
        // The random number in front mixes the name order, and the counter behind the dash keeps
        // names unique.
        for (char c : std::to_string(rng() % 100000) + "-" + std::to_string(i)) name.push_back(static_cast<char16_t>(c));
        add(next++, parent, false, sizes[rng() % 5], name);
    }
    return scan;
}

// The slow reference: each entry is added to its ancestors one by one. A 5000-byte file in A\B
// adds 5000 to Size and 8192 to Alloc of both A and B, but counts in OwnFiles of B alone.
std::map<const TMFT_RECORD*, TExpected> SumsUpEveryChain(const std::vector<TMFT_RECORD*>& list) {
    std::map<const TMFT_RECORD*, TExpected> sums;
    for (const TMFT_RECORD* e : list) {
        if (!e) continue;
        // Creates a zeroed entry, so that folders without children are compared too.
        if (e->IsFolder()) sums[e];
        TMFT_RECORD* p = e->ParentMFTRec;
        if (!p || p == e) continue;
        TExpected& own = sums[p];
        if (e->IsFolder()) {
            ++own.OwnDirs;
        } else {
            ++own.OwnFiles;
            own.OwnSize += e->FileSize;
        }
        // A folder that is its own parent ends the walk before being counted, so it receives the
        // Own values set above but no subtree sums.
        for (; p && p != p->ParentMFTRec; p = p->ParentMFTRec) {
            TExpected& x = sums[p];
            (e->IsFolder() ? x.Dirs : x.Files) += 1;
            // Folders add to the counts but not to sizes or dates.
            if (e->IsFolder()) continue;
            x.Size += e->FileSize;
            x.Alloc += e->AllocSize;
            x.Newest = std::max(x.Newest, e->ModifiedDate);
        }
    }
    return sums;
}

TEST(LargeTable, TotalsAreTheSumsOfEveryChain) {
    for (uint32_t seed : {1u, 2u}) {
        auto s = LargeTable(seed);
        ASSERT_TRUE(s);
        // The folders' own dates are saved first, because CalculateDirSizes replaces them with the
        // newest date found below.
        std::map<const TMFT_RECORD*, double> ownTime;
        for (const TMFT_RECORD* e : s->FileList())
            if (e && e->IsFolder()) ownTime[e] = e->ModifiedDate;
        s->CalculateDirSizes(true);
        const auto sums = SumsUpEveryChain(s->FileList());
        for (const auto& [f, x] : sums) {
            SCOPED_TRACE(PathOf(*s, f));
            EXPECT_EQ(f->SubFoldersTotSize, x.Size);
            EXPECT_EQ(f->SubFoldersTotSizeAlloc, x.Alloc);
            EXPECT_EQ(f->SubFoldersNumFiles, x.Files);
            EXPECT_EQ(f->SubFoldersNumDirs, x.Dirs);
            EXPECT_EQ(f->ThisFolderTotSize, x.OwnSize);
            EXPECT_EQ(f->ThisFolderNumFiles, x.OwnFiles);
            EXPECT_EQ(f->ThisFolderNumDirs, x.OwnDirs);
            // With no files below, Newest is 0 and the folder keeps its own date.
            EXPECT_EQ(f->ModifiedDate, std::max(ownTime[f], x.Newest));
            // WorkSlot must be zero again once the calculation has returned.
            ASSERT_EQ(f->WorkSlot, 0u);
        }
    }
}

TEST(LargeTable, TreeOrderIsDepthFirstWithSiblingsInTheComparersOrder) {
    auto s = LargeTable(3);
    ASSERT_TRUE(s);
    s->CalculateDirSizes(true);
    s->SortTreeSizeOrder();
    const std::vector<TMFT_RECORD*>& list = s->FileList();
    // No entry may be missing, since the loop below dereferences each one without a check.
    ASSERT_EQ(LiveEntries(list), list.size());
    EXPECT_EQ(list.front()->RecNo, 5u);
    std::map<const TMFT_RECORD*, const TMFT_RECORD*> lastChild;
    for (size_t i = 1; i < list.size(); ++i) {
        const TMFT_RECORD* e = list[i];
        bool found = false;
        // In depth-first order an entry's parent is the previous entry or one of its ancestors.
        // After A, A\B and A\B\f, the entry A\g is accepted by climbing from f over B to A.
        for (const TMFT_RECORD* a = list[i - 1]; a && !found; a = a->ParentMFTRec) found = a == e->ParentMFTRec;
        ASSERT_TRUE(found) << "depth first at " << PathOf(*s, e);
        // A reference into the map, null for a parent's first child, so the assignment below
        // records this entry as the latest sibling.
        const TMFT_RECORD*& before = lastChild[e->ParentMFTRec];
        if (before) {
            // Strictly less: sibling names are unique, so even entries of equal size must not
            // compare as equal.
            ASSERT_LT(TNTFS_FILES::CompareTreeSizeOrder(before, e), 0) << PathOf(*s, e);
        }
        before = e;
        ASSERT_EQ(e->WorkSlot, 0u);
    }
}

}  // namespace
}  // namespace dorvale::test
