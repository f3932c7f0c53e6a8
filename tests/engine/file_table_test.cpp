// Entering decoded records into the table, through scans of dumps built in memory.
#include <gtest/gtest.h>

#include "decode_support.h"

namespace dorvale::test {
namespace {

// Checks how entries find their place in the table when records arrive in awkward ways: children
// before their folder, folders that are missing or form a cycle, records without a name, several
// names for one file, references to impossible numbers. The images go through a full scan, except
// in one test that decodes single records and hands them to AddRecord itself. Entries that should
// exist are looked up by path; those that should be gone are searched for by record number with
// HasRecNo, which finds them even where no path leads to them. ExpectConsistentTable then checks
// the table as a whole.
bool HasRecNo(const TNTFS_FILES& s, uint64_t recno) {
    for (const TMFT_RECORD* r : s.FileList())
        if (r && r->RecNo == recno) return true;
    return false;
}

// The warnings the orphan removal left.
std::vector<std::string> OrphanWarnings(const TNTFS_FILES& s) {
    std::vector<std::string> found;
    // The count at the front of the message varies, so only the fixed part is compared; other
    // warnings are passed over.
    for (const std::string& w : s.Warnings)
        if (w.find("left out: no sound folder chain") != std::string::npos) found.push_back(w);
    return found;
}

// Records 30 and 31 name folder 40 before it has been read, so a placeholder stands in for it.
// Record 40 must fill that same object: a new one would leave both files pointing at the
// placeholder.
TEST(FileTable, PlaceholderParentIsFilledInPlace) {
    TMftImage mft;
    mft.Put(30, File(40, u"early.txt").Build());
    mft.Put(31, File(40, u"second.txt").Build());
    mft.Put(40, Folder(5, u"late").Build());
    auto s = ScanRecords(mft);
    ASSERT_TRUE(s);
    const TMFT_RECORD* folder = Find(*s, "C:\\late");
    const TMFT_RECORD* early = Find(*s, "C:\\late\\early.txt");
    ASSERT_TRUE(folder && early);
    EXPECT_EQ(early->ParentMFTRec, folder);
    EXPECT_EQ(Find(*s, "C:\\late\\second.txt")->ParentMFTRec, folder);
    EXPECT_EQ(s->DirList()[static_cast<size_t>(s->SearchDirRec(40))], folder);
    // A second entry for 40 in the folder list would mean that the placeholder had stayed beside
    // the real folder.
    size_t withRecNo40 = 0;
    for (const TMFT_RECORD* d : s->DirList()) withRecNo40 += d && d->RecNo == 40;
    EXPECT_EQ(withRecNo40, 1u);
    ExpectConsistentTable(*s);
}

// Record 40 does not exist and 41 is not in use, so neither placeholder is ever filled. The
// warning counts them with what hangs below: 30, 31, 32 and 33 plus 40 and 41 make 6.
TEST(FileTable, FolderNeverPresentGoesWithEverythingBelow) {
    TMftImage mft;
    mft.Put(30, File(40, u"lost.txt").Build());
    mft.Put(31, Folder(40, u"lostdir").Build());
    mft.Put(32, File(31, u"deeper.txt").Build());
    mft.Put(33, File(41, u"under-unused.txt").Build());
    // Sets the folder flag without the in-use flag, so the record is there but counts as deleted.
    mft.Put(41, Folder(5, u"unused").Flags(kFlagFolder).Build());
    mft.Put(42, File(5, u"kept.txt").Build());
    auto s = ScanRecords(mft);
    ASSERT_TRUE(s);
    for (uint64_t n : {30, 31, 32, 33, 40, 41}) EXPECT_FALSE(HasRecNo(*s, n)) << n;
    EXPECT_EQ(CountPath(*s, "C:\\kept.txt"), 1u);
    EXPECT_EQ(OrphanWarnings(*s), std::vector<std::string>{
        "6 entries were left out: no sound folder chain leads from the root to them"
        " (a missing folder or folders that are each other's parents)"});
    EXPECT_GT(s->FileList().size(), LiveEntries(s->FileList())) << "removed entries leave empty slots";
    ExpectConsistentTable(*s);
}

// A walk up the parents from any of these never reaches the root and would not end by itself in a
// cycle. The three groups, a pair, a folder that is its own parent and a false root, go with the
// files in them: records 40 to 46, seven entries.
TEST(FileTable, ParentCyclesAreRemoved) {
    TMftImage mft;
    mft.Put(40, Folder(41, u"ping").Build());
    mft.Put(41, Folder(40, u"pong").Build());
    mft.Put(42, File(40, u"in-cycle.txt").Build());
    mft.Put(43, Folder(43, u"self").Build());
    mft.Put(44, File(43, u"in-self.txt").Build());
    mft.Put(45, Folder(45, u".").Build());  // names itself like a root, but is not record 5
    mft.Put(46, File(45, u"in-fake-root.txt").Build());
    mft.Put(47, File(5, u"kept.txt").Build());
    auto s = ScanRecords(mft);
    ASSERT_TRUE(s);
    for (uint64_t n = 40; n <= 46; ++n) EXPECT_FALSE(HasRecNo(*s, n)) << n;
    EXPECT_EQ(CountPath(*s, "C:\\kept.txt"), 1u);
    ASSERT_EQ(OrphanWarnings(*s).size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(OrphanWarnings(*s)[0].rfind("7 entries were left out", 0), 0u) << OrphanWarnings(*s)[0];
    ExpectConsistentTable(*s);
}

// Depth alone must not make a chain look like a cycle. The depths from 254 to 257 lie on both
// sides of what a one-byte counter can hold.
TEST(FileTable, EveryDepthOfASoundChainIsKept) {
    TMftImage mft;
    constexpr uint64_t kFirst = 100, kFolders = 300;
    for (uint64_t i = 0; i < kFolders; ++i)  // folder i lies i + 1 levels below the root
        mft.Put(kFirst + i, Folder(i == 0 ? 5 : kFirst + i - 1, u"d").Build());
    const uint64_t depths[] = {100, 254, 255, 256, 257, 299, 300};  // folders above the file
    uint64_t next = kFirst + kFolders;
    // A file with d folders above it belongs in folder d - 1, counted from 0. For d = 100 that is
    // record 199; the files themselves take numbers 400 to 406. The depth also serves as the
    // file's size, so the total below shows that each file was counted once.
    for (uint64_t d : depths) mft.Put(next++, File(kFirst + d - 1, u"f.txt", d).Build());
    auto s = ScanRecords(mft);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->Warnings.empty()) << s->Warnings.front();
    for (uint64_t n = kFirst; n < next; ++n) EXPECT_TRUE(HasRecNo(*s, n)) << n;
    for (uint64_t d : depths) {
        std::string path = "C:";
        // Every folder has the same name, so a path differs from the others only in its length.
        for (uint64_t i = 0; i < d; ++i) path += "\\d";
        EXPECT_EQ(CountPath(*s, path + "\\f.txt"), 1u) << d;
    }
    ExpectConsistentTable(*s);
    s->CalculateDirSizes(false);
    s->SortTreeSizeOrder();
    const TMFT_RECORD* top = Find(*s, "C:\\d");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->SubFoldersNumFiles, 7);
    // The topmost of the 300 folders does not count itself.
    EXPECT_EQ(top->SubFoldersNumDirs, 299);
    EXPECT_EQ(top->SubFoldersTotSize, 100u + 254 + 255 + 256 + 257 + 299 + 300);
    for (const TMFT_RECORD* r : s->FileList()) {
        // Leaves out the root and the folders directly in it, because the root also holds system
        // folders and the step of one holds only along the chain.
        if (!r || !r->IsFolder() || !r->ParentMFTRec || r->ParentMFTRec == s->Root()) continue;
        // The deepest folder has no folders below it, the next one up has 1, and so on to 299 at
        // the top.
        EXPECT_EQ(r->ParentMFTRec->SubFoldersNumDirs, r->SubFoldersNumDirs + 1) << PathOf(*s, r);
    }
}

// A record can be in use and still have no name. Such records must leave no entry, whether they
// are reserved ones, 16 to 23, or an ordinary one such as 30, while named system files stay.
TEST(FileTable, NamelessAndReservedRecordsAreDropped) {
    TMftImage mft;
    for (uint64_t n = 16; n < 24; ++n) mft.Put(n, TRecordBuilder().StandardInfo(1).ResidentData(0).Build());
    // Record 11 is the $Extend folder, so the file must appear below it, and number 24 is the
    // first after the reserved range.
    mft.Put(24, File(11, u"$Quota").Build());
    mft.Put(30, TRecordBuilder().StandardInfo(1).ResidentData(5).Build());  // in use, never named
    auto s = ScanRecords(mft);
    ASSERT_TRUE(s);
    for (uint64_t n = 16; n < 24; ++n) EXPECT_FALSE(HasRecNo(*s, n)) << n;
    EXPECT_FALSE(HasRecNo(*s, 30));
    EXPECT_EQ(CountPath(*s, "C:\\$Extend\\$Quota"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\$UpCase"), 1u);
    ExpectConsistentTable(*s);
}

// The first name of a record becomes the file's own entry and later names become links, flagged
// but with the same sizes. This holds with the two names in different folders, as in record 30,
// and in one folder, as in record 32.
TEST(FileTable, HardLinksInOneAndInDifferentFolders) {
    TMftImage mft;
    mft.Put(31, Folder(5, u"other").Build());
    mft.Put(30, TRecordBuilder().LinkCount(2).StandardInfo(Ticks(2022, 1, 1)).FileName(Ref(5, 5), u"a")
                    .FileName(Ref(31), u"b").NonResidentData(10000, {{3, 500}}).Build());
    mft.Put(32, TRecordBuilder().LinkCount(2).StandardInfo(Ticks(2022, 1, 1)).FileName(Ref(31), u"x")
                    .FileName(Ref(31), u"y").NonResidentData(5000, {{2, 600}}).Build());
    auto s = ScanRecords(mft);
    ASSERT_TRUE(s);
    const struct {
        const char* Path;
        bool Link;
        uint64_t Size, Alloc;
    } expected[] = {
        {"C:\\a", false, 10000, 3 * 4096},
        {"C:\\other\\b", true, 10000, 3 * 4096},
        {"C:\\other\\x", false, 5000, 2 * 4096},
        {"C:\\other\\y", true, 5000, 2 * 4096},
    };
    for (const auto& e : expected) {
        const TMFT_RECORD* r = Find(*s, e.Path);
        ASSERT_TRUE(r) << e.Path;
        EXPECT_EQ(r->DoNotCountFlag, e.Link) << e.Path;
        EXPECT_EQ(r->FileSize, e.Size) << e.Path;
        EXPECT_EQ(r->AllocSize, e.Alloc) << e.Path;
    }
    // The index keeps the file's own entry; its links do not replace it.
    EXPECT_EQ(s->FileList()[static_cast<size_t>(s->FileListIndexOf(30))], Find(*s, "C:\\a"));
    EXPECT_EQ(s->FileList()[static_cast<size_t>(s->FileListIndexOf(32))], Find(*s, "C:\\other\\x"));
    ExpectConsistentTable(*s);
}

// A link with the same parent and name as the file's own entry is that entry again, not another
// name. AddRecord then returns false, adds nothing, and clears the flag on the entry that is
// there.
TEST(FileTable, LinkRepeatingTheOwnEntryClearsItsFlagAndAddsNothing) {
    auto s = GeometryOnly();
    TDecoded root = Decode(*s, Folder(5, u".").Build(), 5);
    // The root goes in first, so that the file's parent is known when the file is added.
    ASSERT_TRUE(root.Ok && s->AddRecord(root.Rec, false));
    TDecoded d = Decode(*s, TRecordBuilder().FileName(Ref(5, 5), u"f.txt").FileName(Ref(7), u"g").Build(), 30);
    ASSERT_TRUE(d.Ok);
    ASSERT_EQ(d.Links.size(), 1u);
    // Only the own name is entered; the link g stays in d.Links and does not affect the count
    // taken next.
    ASSERT_TRUE(s->AddRecord(d.Rec, false));
    const size_t before = LiveEntries(s->FileList());
    TMFT_RECORD* own = s->FileList()[static_cast<size_t>(s->FileListIndexOf(30))];
    // Set by hand, so that the test can see AddRecord clear it.
    own->DoNotCountFlag = true;
    // A link entry with the file's own parent and name.
    TMFT_RECORD same;
    same.RecNo = 30;
    same.ParentRec = 5;
    same.FileRecFlags = kFlagInUse;
    std::u16string name = u"f.txt";
    // The entry points into name, which therefore has to outlive the call below.
    same.Filename = name.data();
    same.FilenameLen = static_cast<uint8_t>(name.size());
    same.DoNotCountFlag = true;
    EXPECT_FALSE(s->AddRecord(same, true));
    EXPECT_FALSE(own->DoNotCountFlag);
    EXPECT_EQ(LiveEntries(s->FileList()), before);
}

TEST(FileTable, RootNamedCEvenWhenNothingNamedItBefore) {
    // Records 0-4 unreadable: the root's own record is the first to mention record 5.
    TMftImage mft;
    mft.Put(5, Folder(5, u".").Build());
    mft.Put(30, File(5, u"f.txt").Build());
    // The bytes are scanned without adding system records, so the two records above are all there
    // is.
    auto s = ScanDump(MakeDump(mft, 4096));
    ASSERT_TRUE(s);
    EXPECT_EQ(CountPath(*s, "C:\\"), 1u);
    EXPECT_EQ(CountPath(*s, "C:\\f.txt"), 1u);
}

TEST(FileTable, ReferencesFarBeyondTheMftDoNotStopTheScan) {
    // The largest number that the 48 bits of an NTFS file reference can hold. A table sized to
    // reach it would need about 281 trillion slots.
    constexpr uint64_t kFar = 0xFFFFFFFFFFFF;
    const struct {
        const char* What;
        std::vector<uint8_t> Record;
    } cases[] = {
        {"file whose parent is far away", File(kFar, u"far-parent.txt").Build()},
        {"folder whose parent is far away", Folder(kFar, u"far-parent").Build()},
        {"extension record whose base is far away",
         TRecordBuilder().Base(Ref(kFar)).NonResidentData(4096, {{1, 70}}).Build()},
        {"named extension record whose base is far away",
         TRecordBuilder().Base(Ref(kFar)).FileName(Ref(5, 5), u"far-base.txt").ResidentData(1).Build()},
    };
    for (const auto& c : cases) {
        TMftImage mft;
        mft.Put(30, c.Record);
        mft.Put(32, File(5, u"kept.txt").Build());
        PutSystemRecords(mft);
        auto s = OpenDump(MakeDump(mft, 4096));
        ASSERT_TRUE(s);
        // An allocation sized by the far number would throw here; the scan has to drop the record
        // and go on.
        EXPECT_NO_THROW(s->ProcessMFTRecords(true)) << c.What;
        EXPECT_FALSE(s->WasError) << c.What << ": " << s->ErrorMEssage;
        EXPECT_EQ(CountPath(*s, "C:\\kept.txt"), 1u) << c.What;
        // This holds for the named extension record too: its name lies in the root, but without
        // its base there is no file to enter.
        EXPECT_FALSE(HasRecNo(*s, 30)) << c.What;
        EXPECT_FALSE(HasRecNo(*s, kFar)) << c.What;
        ExpectConsistentTable(*s);
    }
}

}  // namespace
}  // namespace dorvale::test
