// Snapshots: a result kept and read back gives the same table (paths, sizes, allocations,
// totals, times, attributes, identities, hard links); a snapshot cut short, damaged or of a
// newer format is refused and leaves nothing in the table.
#include <gtest/gtest.h>
#include <zstd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decode_support.h"
#include "snapshot.h"
#include "snapshot_codec.h"
#include "snapshot_source.h"

namespace dorvale::test {
namespace {

// Everything the views and reports read of an entry, as one comparable line.
std::vector<std::string> Rows(const TNTFS_FILES& s) {
    // The rows keep the list's order, so comparing two results also compares how they are sorted.
    std::vector<std::string> rows;
    for (const TMFT_RECORD* r : s.FileList()) {
        if (!r) continue;
        uint64_t time;
        // The time is compared by its bits, because std::to_string would round the double to six
        // decimals and hide a small difference.
        std::memcpy(&time, &r->ModifiedDate, sizeof time);
        const TEntryIdentity id = const_cast<TNTFS_FILES&>(s).Table().IdentityOf(*r);
        const TWalkedLink* link = s.WalkedLink(*r);
        rows.push_back(PathOf(s, r) + " folder=" + std::to_string(r->IsFolder()) + " link=" +
                       std::to_string(r->DoNotCountFlag) + " size=" + std::to_string(r->SubFoldersTotSize) +
                       " alloc=" + std::to_string(r->SubFoldersTotSizeAlloc) + " files=" +
                       std::to_string(r->SubFoldersNumFiles) + " dirs=" + std::to_string(r->SubFoldersNumDirs) +
                       " time=" + std::to_string(time) + " attrib=" + std::to_string(r->DOSAttrib) +
                       " names=" + std::to_string(r->HardLinkCount) + " id=" + std::to_string(id.Device) + ":" +
                       std::to_string(id.Id) + " walked=" +
                       (link ? std::to_string(link->Inode) + "/" + std::to_string(link->LinkCount) : "-"));
    }
    return rows;
}

// The order matters: totals need the scanned entries, and the sort comes after the totals. A
// failed assertion leaves only this helper, so the calling test still goes on.
void Finish(TNTFS_FILES& s) {
    s.ProcessMFTRecords();
    ASSERT_FALSE(s.WasError) << s.ErrorMEssage;
    s.CalculateDirSizes(false);
    s.SortTreeSizeOrder();
}

// The target and time are fixed, so encoding the same table twice can give the same bytes.
TSnapshotInfo InfoOf(const TNTFS_FILES& s) {
    TSnapshotInfo info;
    info.Target = "/the/target";
    info.ScanTimeMs = 1797840000;
    info.Traits = s.Traits();
    return info;
}

std::vector<uint8_t> Encode(TNTFS_FILES& s) {
    std::string bytes, error;
    EXPECT_TRUE(EncodeSnapshot(s.Table(), InfoOf(s), bytes, error)) << error;
    return {bytes.begin(), bytes.end()};
}

// This only opens the snapshot; the entries arrive when the caller processes the records. A null
// result comes with a reason in error, while damage further inside may show only during
// processing.
std::unique_ptr<TNTFS_FILES> OpenSnapshot(std::vector<uint8_t> bytes, std::string& error) {
    auto source = OpenSnapshotSource(MemorySource(std::move(bytes)), "kept.dvsnap", error);
    return source ? TNTFS_FILES::FromSource(std::move(source)) : nullptr;
}

// Kept and read back: the same rows, the source's separator and root, nothing to act on.
void ExpectRoundTrip(TNTFS_FILES& original) {
    std::string error;
    auto kept = OpenSnapshot(Encode(original), error);
    ASSERT_TRUE(kept) << error;
    // A snapshot takes the same path as any other source: its records are processed, its totals
    // counted and its entries sorted again before the comparison.
    Finish(*kept);
    ExpectConsistentTable(*kept);
    EXPECT_EQ(Rows(*kept), Rows(original));
    EXPECT_EQ(kept->PathSeparator(), original.PathSeparator());
    EXPECT_EQ(kept->Traits().RootName, original.Traits().RootName);
    EXPECT_EQ(kept->Traits().PosixNames, original.Traits().PosixNames);
    EXPECT_EQ(kept->Traits().VolumeSerial, original.Traits().VolumeSerial);
    EXPECT_FALSE(kept->Traits().MountedHere);
    EXPECT_FALSE(kept->Traits().CanBeDumped);
}

// The tree gathers what is hard to keep: a name outside the basic plane, an unpaired surrogate, a
// reused record, a file with two names and an empty folder.
std::unique_ptr<TNTFS_FILES> MftResult() {
    TMftImage mft;
    mft.Put(30, Folder(5, u"Users").Build());
    mft.Put(31, Folder(30, u"\U0001F600 smile").Build());
    std::vector<uint8_t> reused = File(31, u"a.txt", 300).Build();
    reused[ntfs::record::kSequenceNumber] = 7;  // the record's seventh file
    mft.Put(32, reused);
    // An unpaired surrogate has no valid UTF-8 form, so this name survives only if the snapshot
    // keeps its UTF-16 unit as it is.
    mft.Put(33, File(30, std::u16string(u"lone-") + char16_t(0xD800) + u"-high", 40).Build());
    TRecordBuilder linked;
    linked.StandardInfo(Ticks(2022, 3, 4)).FileName(Ref(30), u"first").FileName(Ref(31), u"second").ResidentData(77);
    mft.Put(34, linked.Build());
    mft.Put(35, Folder(5, u"empty").Build());
    auto s = ScanRecords(mft);
    if (s) {
        s->CalculateDirSizes(false);
        s->SortTreeSizeOrder();
    }
    return s;
}

std::unique_ptr<TNTFS_FILES> NcduResult() {
    // Inode 11 appears twice with a link count of 2, which makes one and two names of the same
    // file. The entry with the escaped name gives no dsize and adds nothing to the allocation, so
    // the root's total is 4096.
    const std::string text =
        "[1,2,{\"progname\":\"ncdu\",\"progver\":\"1.18\",\"timestamp\":1700000000},\n"
        "[{\"name\":\"/srv\",\"dev\":64768},\n"
        "{\"name\":\"one\",\"asize\":100,\"dsize\":4096,\"ino\":11,\"nlink\":2,\"hlnkc\":true,\"mtime\":1700000001},\n"
        "[{\"name\":\"sub\",\"ino\":12},\n"
        "{\"name\":\"two\",\"asize\":100,\"dsize\":4096,\"ino\":11,\"nlink\":2,\"hlnkc\":true},\n"
        "{\"name\":\"caf\\u00e9\",\"asize\":5,\"mode\":33060}]]]\n";
    auto s = TNTFS_FILES::CreateNcdu(MemorySource({text.begin(), text.end()}), "srv.json");
    Finish(*s);
    return s;
}

TEST(Snapshot, AnMftResultReadsBackTheSame) {
    auto s = MftResult();
    ASSERT_TRUE(s);
    ExpectRoundTrip(*s);
    // File references are an MFT result's identities and stay so.
    EXPECT_EQ(Find(*s, "C:\\Users")->RecNo, 30u);
    const TMFT_RECORD* reused = Find(*s, "C:\\Users\\\U0001F600 smile\\a.txt");
    ASSERT_TRUE(reused);
    // The identity is a file reference: the record number 32 in the low 48 bits and the sequence
    // number 7 in the 16 bits above.
    EXPECT_EQ(s->Table().IdentityOf(*reused).Id, 32u | uint64_t{7} << 48);
    EXPECT_NE(s->Traits().VolumeSerial, 0) << "the dump's volume data names its volume";
}

TEST(Snapshot, AnExportWithHardLinksReadsBackTheSame) {
    auto s = NcduResult();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Root()->SubFoldersTotSizeAlloc, 4096u) << "the two names' allocation counts once";
    ExpectRoundTrip(*s);
}

// The second encoding takes its entries and traits from the snapshot, so anything lost, reordered
// or altered in reading back would change the bytes.
TEST(Snapshot, ASnapshotOfASnapshotIsTheSameBytes) {
    auto s = NcduResult();
    const std::vector<uint8_t> first = Encode(*s);
    std::string error;
    auto kept = OpenSnapshot(first, error);
    ASSERT_TRUE(kept) << error;
    Finish(*kept);
    EXPECT_EQ(Encode(*kept), first);
}

// What the folder monitor marked removed is gone from the snapshot, and the totals with it.
TEST(Snapshot, RemovedEntriesAreNotKept) {
    auto s = MftResult();
    const TMFT_RECORD* smile = Find(*s, "C:\\Users\\\U0001F600 smile");
    ASSERT_TRUE(smile);
    const uint64_t before = s->Root()->SubFoldersTotSize;
    // MarkRemoved takes a list index, and MftResult has already counted and sorted the table as it
    // requires. The recount must come before encoding, so that the live folders' totals no longer
    // include the removed entries.
    ASSERT_TRUE(s->Table().MarkRemoved(static_cast<size_t>(
        std::find(s->FileList().begin(), s->FileList().end(), smile) - s->FileList().begin())));
    s->Table().RecountRemoved();
    std::string error;
    auto kept = OpenSnapshot(Encode(*s), error);
    ASSERT_TRUE(kept) << error;
    Finish(*kept);
    EXPECT_EQ(CountPath(*kept, "C:\\Users\\\U0001F600 smile"), 0u);
    EXPECT_EQ(CountPath(*kept, "C:\\Users\\\U0001F600 smile\\a.txt"), 0u);
    // The file with two names loses the one inside the removed folder and keeps this one.
    EXPECT_EQ(CountPath(*kept, "C:\\Users\\first"), 1u);
    EXPECT_EQ(kept->Root()->SubFoldersTotSize, s->Root()->SubFoldersTotSize);
    // Without this check the test would also pass if the removal had changed no total in either
    // table.
    EXPECT_LT(kept->Root()->SubFoldersTotSize, before);
}

TEST(Snapshot, CutDamagedOrNewerSnapshotsAreRefusedWithNothingEntered) {
    auto s = MftResult();
    const std::vector<uint8_t> good = Encode(*s);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> bad;
    // The cuts fall at an empty file, inside the head, right after it, just into what follows, in
    // the middle and one byte short of the end.
    for (size_t n : {size_t{0}, size_t{7}, snapshot::kHeadSize, snapshot::kHeadSize + 3, good.size() / 2,
                     good.size() - 1})
        bad.push_back({"cut to " + std::to_string(n), {good.begin(), good.begin() + static_cast<ptrdiff_t>(n)}});
    // Every seventh byte after the head is damaged in turn, one per copy. XOR with a nonzero value
    // always changes the byte, so no copy stays good by chance.
    for (size_t at = snapshot::kHeadSize; at < good.size(); at += 7) {
        std::vector<uint8_t> damaged = good;
        damaged[at] ^= 0x5A;
        bad.push_back({"byte " + std::to_string(at) + " changed", damaged});
    }
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    bad.push_back({"a byte added", longer});
    for (const auto& [what, bytes] : bad) {
        std::string error;
        auto kept = OpenSnapshot(bytes, error);
        // Damage may be refused on opening or only while processing; either will do. A refusal on
        // opening must give a reason, and then there is no table to look at.
        if (!kept) {
            EXPECT_FALSE(error.empty()) << what;
            continue;
        }
        kept->ProcessMFTRecords();
        EXPECT_TRUE(kept->WasError) << what;
        EXPECT_NE(kept->ErrorMEssage.find("kept.dvsnap"), std::string::npos) << what << ": " << kept->ErrorMEssage;
        // Entries read before the damage was met must not remain, or a partial result could pass
        // for a whole one.
        EXPECT_EQ(LiveEntries(kept->FileList()), 0u) << what;
        EXPECT_EQ(kept->Root(), nullptr) << what;
    }
}

TEST(Snapshot, ANewerFormatIsRefusedWhenOpenedSayingSo) {
    auto s = MftResult();
    std::vector<uint8_t> bytes = Encode(*s);
    // The version stands right behind the magic, and nothing else is changed, so the refusal can
    // only come from the version.
    bytes[sizeof snapshot::kMagic] = snapshot::kFormatVersion + 1;
    std::string error;
    EXPECT_FALSE(OpenSnapshot(bytes, error));
    EXPECT_NE(error.find("newer"), std::string::npos) << error;
    EXPECT_NE(error.find("format " + std::to_string(snapshot::kFormatVersion + 1)), std::string::npos) << error;
}

// The first format ended its description with the scan time: such a snapshot still reads,
// its volume unknown.
TEST(Snapshot, AFirstFormatSnapshotReadsWithoutAVolumeSerial) {
    // The old layout is made from a current snapshot: unpack the description, drop the serial from
    // its end, pack it again, then correct the version and the length in the head.
    auto s = MftResult();
    const std::vector<uint8_t> current = Encode(*s);
    // The compressed length of the description stands 4 bytes after the magic ends. It is needed
    // to unpack the description and to find where the rest begins.
    const uint32_t described = snapshot::GetU32(current.data() + sizeof snapshot::kMagic + 4);
    std::string description(ZSTD_getFrameContentSize(current.data() + snapshot::kHeadSize, described), '\0');
    ASSERT_EQ(ZSTD_decompress(description.data(), description.size(), current.data() + snapshot::kHeadSize, described),
              description.size());
    std::string serial;
    snapshot::PutNumber(serial, static_cast<uint64_t>(s->Traits().VolumeSerial));
    // The serial can be cut off by length only if it is the last thing in the description. A field
    // added after it stops the test here instead of cutting the wrong bytes.
    ASSERT_TRUE(description.ends_with(serial));
    description.resize(description.size() - serial.size());
    std::vector<uint8_t> first(current.begin(), current.begin() + snapshot::kHeadSize);
    first[sizeof snapshot::kMagic] = 1;
    // ZSTD_compressBound gives room for the worst case; the buffer shrinks to the real frame size
    // once that is known.
    first.resize(snapshot::kHeadSize + ZSTD_compressBound(description.size()));
    const size_t frame = ZSTD_compress(first.data() + snapshot::kHeadSize, first.size() - snapshot::kHeadSize,
                                       description.data(), description.size(), 1);
    ASSERT_FALSE(ZSTD_isError(frame));
    first.resize(snapshot::kHeadSize + frame);
    // The head must give the new frame's length, lowest byte first: a length of 300 is written as
    // 44, 1, 0, 0.
    for (int i = 0; i < 4; ++i) first[sizeof snapshot::kMagic + 4 + i] = static_cast<uint8_t>(frame >> (8 * i));
    // What follows the description is copied unchanged, from the end of the old frame onwards.
    first.insert(first.end(), current.begin() + snapshot::kHeadSize + described, current.end());
    std::string error;
    auto kept = OpenSnapshot(first, error);
    ASSERT_TRUE(kept) << error;
    Finish(*kept);
    EXPECT_EQ(Rows(*kept), Rows(*s));
    EXPECT_EQ(kept->Traits().VolumeSerial, 0);
}

TEST(Snapshot, AnEntryBeforeItsFolderIsNotKept) {
    TFileTable table;
    // The helper links an entry to its parent but does not list it, which lets the test choose a
    // list order that contradicts the tree.
    auto entry = [&](TMFT_RECORD* parent, uint64_t recno, const std::u16string& name, bool folder) {
        TMFT_RECORD* r = table.Store().NewRecord();
        r->RecNo = recno;
        r->ParentMFTRec = parent;
        r->FileRecFlags = folder ? kRecDirectory : 0;
        SetRecordName(table.Store(), *r, name.data(), name.size());
        return r;
    };
    TMFT_RECORD* root = entry(nullptr, 5, u"C:", true);
    TMFT_RECORD* folder = entry(root, 30, u"late", true);
    TMFT_RECORD* file = entry(folder, 31, u"early", false);
    // The file comes before the folder it points to. Encoding must fail with a message here, since
    // a parent has to be listed before its entries.
    for (TMFT_RECORD* r : {root, file, folder}) table.AddToFileList(r);
    std::string bytes, error;
    EXPECT_FALSE(EncodeSnapshot(table, TSnapshotInfo{}, bytes, error));
    EXPECT_NE(error.find("before its folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace dorvale::test
