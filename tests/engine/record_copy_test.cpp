// CopyRecord: every field arrives, and the copy owns its own arrays.
#include <gtest/gtest.h>

#include "mft_record.h"

namespace dorvale {
namespace {

// Apart from FilenameLen, no two numeric fields share a value, so a field left out or filled from
// its neighbour fails its own check. FilenameLen is 5, as AllocSize is, because a.txt has five
// characters. A field added to the record needs a value here and a check below.
TEST(CopyRecord, CopiesEveryFieldAndOwnsItsArrays) {
    char16_t name[] = u"a.txt";
    TMFT_RECORD parent;
    TMFT_RECORD f;
    f.RecNo = 1;
    f.ParentRec = 2;
    f.BaseFileRec = 3;
    f.FileSize = 4;
    f.AllocSize = 5;
    f.ModifiedDate = 6.5;
    // The copy is expected to hold the same two addresses, for the name and for the parent, so
    // both objects must outlive it.
    f.Filename = name;
    f.ParentMFTRec = &parent;
    f.MutableArrays().DataRuns.push_back({7, 8, true});
    f.MutableArrays().AttribList.push_back({0x80, 9});
    f.DOSAttrib = 10;
    f.FileFlags = 11;
    f.TotDataRunClusters = 12;
    f.NumDataRuns = 13;
    f.NumAttrib = 14;
    f.FileRecFlags = 15;
    f.HardLinkCount = 16;
    f.ThisFolderNumFiles = 17;
    f.ThisFolderNumDirs = 18;
    f.SubFoldersNumFiles = 19;
    f.SubFoldersNumDirs = 20;
    f.ThisFolderTotSize = 21;
    f.ThisFolderTotSizeAlloc = 22;
    f.SubFoldersTotSize = 23;
    f.SubFoldersTotSizeAlloc = 24;
    f.WorkSlot = 25;
    f.FilenameLen = 5;
    f.DoNotCountFlag = f.Deleted = f.IndexMe = f.Marked = true;

    const TMFT_RECORD c = CopyRecord(f);
    EXPECT_EQ(c.RecNo, 1u);
    EXPECT_EQ(c.ParentRec, 2u);
    EXPECT_EQ(c.BaseFileRec, 3u);
    EXPECT_EQ(c.FileSize, 4u);
    EXPECT_EQ(c.AllocSize, 5u);
    EXPECT_EQ(c.ModifiedDate, 6.5);
    EXPECT_EQ(c.Filename, name);
    EXPECT_EQ(c.ParentMFTRec, &parent);
    ASSERT_TRUE(c.Arrays);
    // Equal contents would also be seen if both records shared one set of arrays; only differing
    // addresses show that the copy has its own.
    EXPECT_NE(c.Arrays.get(), f.Arrays.get());
    ASSERT_EQ(c.DataRuns().size(), 1u);
    EXPECT_EQ(c.DataRuns()[0].RunLength, 7u);
    EXPECT_EQ(c.DataRuns()[0].Offset, 8);
    EXPECT_TRUE(c.DataRuns()[0].IsOffset);
    ASSERT_EQ(c.AttribList().size(), 1u);
    EXPECT_EQ(c.AttribList()[0].FileRef, 9u);
    EXPECT_EQ(c.DOSAttrib, 10u);
    EXPECT_EQ(c.FileFlags, 11u);
    EXPECT_EQ(c.TotDataRunClusters, 12u);
    EXPECT_EQ(c.NumDataRuns, 13);
    EXPECT_EQ(c.NumAttrib, 14);
    EXPECT_EQ(c.FileRecFlags, 15u);
    EXPECT_EQ(c.HardLinkCount, 16u);
    EXPECT_EQ(c.ThisFolderNumFiles, 17);
    EXPECT_EQ(c.ThisFolderNumDirs, 18);
    EXPECT_EQ(c.SubFoldersNumFiles, 19);
    EXPECT_EQ(c.SubFoldersNumDirs, 20);
    EXPECT_EQ(c.ThisFolderTotSize, 21u);
    EXPECT_EQ(c.ThisFolderTotSizeAlloc, 22u);
    EXPECT_EQ(c.SubFoldersTotSize, 23u);
    EXPECT_EQ(c.SubFoldersTotSizeAlloc, 24u);
    EXPECT_EQ(c.WorkSlot, 25u);
    EXPECT_EQ(c.FilenameLen, 5u);
    EXPECT_TRUE(c.DoNotCountFlag && c.Deleted && c.IndexMe && c.Marked);
}

// MutableArrays is not called here, so the source has no arrays to read. CopyRecord must cope with
// the empty pointer and leave the copy's empty too.
TEST(CopyRecord, ARecordWithoutArraysGivesACopyWithout) {
    TMFT_RECORD f;
    f.RecNo = 42;
    const TMFT_RECORD c = CopyRecord(f);
    EXPECT_FALSE(c.Arrays);
    EXPECT_EQ(c.RecNo, 42u);
}

}  // namespace
}  // namespace dorvale
