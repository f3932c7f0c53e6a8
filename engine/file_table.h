// TFileTable: the records of one scan, their lists and the indexes by record number.
//
// Call order: Clear -> Prepare (an MFT scan: sizes and record limit) -> the filling phase
// (AddRecord from the record decoder, or AddToFileList/AddToDirList from the folder walk)
// -> EqualiseLinkSizes, RemoveOrphans (MFT scans) -> CalculateDirSizes -> SortTreeSizeOrder
// -> read; afterwards MarkRemoved and RecountRemoved as items go away, then Clear.
// One writer per phase: the filling phase's writer is the decoding worker or the walk's
// thread; every later phase runs on the scanner's thread with no writer alive. Other threads
// may only read FileCount and DirCount while the table fills, and during an MFT read the
// parsers copy names into the store through name arenas of their own (record_store.h). No locks
// are taken but the store's when such an arena opens a block.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "keyed_list.h"
#include "mft_record.h"
#include "record_store.h"

namespace dorvale {

// The identity shared by the names of a walked file that has several.
struct TWalkedLink {
    uint64_t Inode = 0;
    uint32_t LinkCount = 0;  // all its names, also those outside the walked folder
};

// What recognises an entry across two scans: an NTFS file reference (the record number, its
// sequence number in the top 16 bits), or a walked entry's device and inode. Id 0: not known.
struct TEntryIdentity {
    uint64_t Device = 0;  // 0 for NTFS results
    uint64_t Id = 0;      // file reference number, or inode
    bool operator==(const TEntryIdentity&) const = default;
};

class TFileTable {
public:
    static bool ValidMFTRecNo(uint64_t recno) { return recno >= 24 || recno == 5; }

    // Frees every record and forgets every list, index and removal not yet recounted.
    void Clear();
    // `expected` records can be entered without growing; numbers at or beyond it are unknown.
    void Prepare(uint64_t expected);
    // The name the root folder gets when its record names it ".".
    void SetRootName(const std::u16string& name) { FRootName = name; }
    uint64_t RecordLimit() const { return FRecordLimit; }

    // Enters a decoded record; true when the table took over its name and arrays.
    bool AddRecord(TMFT_RECORD& rec, bool isLink);
    void AddToFileList(TMFT_RECORD* rec);
    void AddToDirList(TMFT_RECORD* rec);
    void AddWalkedLink(uint64_t recno, const TWalkedLink& link) { FWalkedLinks.emplace(recno, link); }
    // Entries numbered by a walk, an import or a snapshot carry their identity apart from their
    // numbers; from the first one on, entries without one have none.
    void SetIdentity(uint64_t recno, const TEntryIdentity& identity);
    void KeepIdentities() { FKeepsIdentities = true; }
    // An MFT record's sequence number, which tells its file from a later one in the same record.
    void SetSequence(uint64_t recno, uint16_t sequence);
    TRecordStore& Store() { return FStore; }
    static void FreeRecordContents(TMFT_RECORD& rec);

    // The entry an extension record or a hard link of record `base` completes, or null.
    TMFT_RECORD* FindBaseEntry(uint64_t base) const;
    // The entry registered under its own number because it takes part in a merge, or null.
    TMFT_RECORD* FindIndexed(uint64_t recno) const;
    // The file-list entry indexed for `recno`, or null.
    TMFT_RECORD* FileEntryOf(uint64_t recno) const;
    // Entries without sizes that wait for the sizes of record `base`, or null.
    const std::vector<TMFT_RECORD*>* WaitingForSizes(uint64_t base) const { return FBaseFileList.Find(base); }

    void EqualiseLinkSizes();
    // Takes out every entry whose parent chain does not reach the root (a folder that never
    // appeared, a cycle); returns how many went.
    size_t RemoveOrphans();
    // True when some total passed the largest size a field holds and stopped there.
    bool CalculateDirSizes(bool reset, bool applyUpcaseFactor);
    void SortTreeSizeOrder();

    // Marks the entry at `pos` and everything below it `Deleted`; the totals follow with
    // RecountRemoved. An entry already marked is left as it is. Needs the totals and the tree
    // order (a subtree is then one range); false before CalculateDirSizes and SortTreeSizeOrder,
    // or when `pos` holds none.
    bool MarkRemoved(size_t pos);
    // The totals of CalculateDirSizes(true) for the ancestors of every entry marked since the
    // last count, and for the marked folders, walking only their chains and subtrees. Folder
    // times stay: a whole recount never lowers them either.
    void RecountRemoved();
    // Puts the entries below the root of `fresh` (a walk of `folder` into a table of its own)
    // in place of everything below `folder`, numbered after this table's entries and with their
    // identities, then counts and orders the whole table again. The old entries leave the lists
    // (their records stay in the store until Clear). False, with nothing changed, when the
    // folder is not a live folder of this counted table in tree order.
    bool ReplaceSubtree(TMFT_RECORD& folder, const TFileTable& fresh);

    int32_t SearchDirRec(uint64_t recno) const;
    int32_t FileListIndexOf(uint64_t recno) const;
    // The root folder (record 5), or null when the table has none.
    const TMFT_RECORD* Root() const;
    const TWalkedLink* WalkedLink(const TMFT_RECORD& rec) const;
    // The identity kept for `rec`; an MFT scan's entries are known by their file references.
    TEntryIdentity IdentityOf(const TMFT_RECORD& rec) const;
    bool KeepsIdentities() const { return FKeepsIdentities; }

    // Entries may be null (emptied slots).
    const std::vector<TMFT_RECORD*>& FileList() const { return FFileList; }
    const std::vector<TMFT_RECORD*>& DirList() const { return FDirList; }
    int64_t FileCount() const { return FFileCount; }
    int64_t DirCount() const { return FDirCount; }

private:
    struct TRemoval {
        size_t Begin;  // the removed entry's position in FFileList
        size_t End;    // one past its subtree
    };

    TMFT_RECORD* NewEntryFrom(TMFT_RECORD& rec);
    TMFT_RECORD* MakePlaceholder(uint64_t recno);
    bool ExtendsFolder(const TMFT_RECORD& rec) const;
    bool AddFolderRecord(TMFT_RECORD& rec);
    bool AddFileRecord(TMFT_RECORD& rec, bool isLink);
    bool ReachesRoot(const TMFT_RECORD* root, TMFT_RECORD* e);
    size_t SubtreeEnd(size_t pos);
    void DropSubtree(size_t pos);
    void EnterBelow(TMFT_RECORD& folder, const TFileTable& fresh);
    void CountEachLinkOnce(size_t firstNew);
    void IndexLists();

    TRecordStore FStore;
    std::vector<TMFT_RECORD*> FDirList;
    std::vector<TMFT_RECORD*> FFileList;
    std::vector<int32_t> FFileListIndex;
    std::vector<int32_t> FDirListIndex;
    TKeyedList<TMFT_RECORD*> FExFileList;
    TKeyedList<TMFT_RECORD*> FIndexFileList;
    TKeyedList<std::vector<TMFT_RECORD*>> FBaseFileList;
    std::unordered_map<uint64_t, TWalkedLink> FWalkedLinks;  // by RecNo, only files with several names
    std::vector<TEntryIdentity> FIdentities;  // by RecNo, once KeepsIdentities
    std::vector<uint16_t> FSequences;         // by RecNo, for MFT scans
    bool FKeepsIdentities = false;
    std::vector<TMFT_RECORD*> FScratchPath;
    std::vector<TRemoval> FRemovals;  // marked, not yet recounted
    std::u16string FRootName = u"C:";
    uint64_t FRecordLimit = UINT64_MAX;
    bool FInTreeOrder = false;
    bool FCounted = false;  // CalculateDirSizes ran since the last entry was added
    std::atomic<int64_t> FFileCount{0};
    std::atomic<int64_t> FDirCount{0};
};

}  // namespace dorvale
