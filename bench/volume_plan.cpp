/*
 * Plans a synthetic volume in two stages. BuildFolderTree first draws the folders and their file
 * counts into a flat array; TPlanner then walks that array depth first, turning nodes into items
 * and taking record numbers from TRecordAllocator until the tree or the records run out. Files are
 * deleted along the way and their records go back to the allocator, so later items reuse them. The
 * draws share one random generator, so adding, dropping or reordering a draw changes the rest of
 * the plan for the same seed.
 */
#include "volume_plan.h"

#include <algorithm>
#include <functional>
#include <queue>

#include "bench_random.h"

namespace dorvale::bench {

namespace {

// With both ends of each range possible, DrawFileCount averages 0.25*1 + 0.68*9 + 0.06*28 +
// 0.01*180 = 9.85 files. The folder adds 1 and extension records about 0.1. Update this when those
// ranges change.
constexpr double kRecordsPerFolder = 10.95;  // the folder itself plus its files, as drawn below
constexpr double kExtensionShare = 0.01;
constexpr double kHardLinkShare = 0.012;
constexpr double kChurnShare = 0.03;         // files deleted while the volume fills, records reused
constexpr double kFinalDeleteShare = 0.004;  // deleted at the end: records left not in use
constexpr size_t kRecentFiles = 4096;

// Parent and FirstChild are indexes into the node array. A node's children are appended together,
// so they fill FirstChild up to FirstChild + ChildCount without gaps.
struct TFolderNode {
    uint32_t Parent = 0;
    uint32_t FirstChild = 0;
    uint32_t ChildCount = 0;
    uint32_t FileCount = 0;
    uint16_t Depth = 0;
};

uint32_t DrawFanout(TRandom& rnd, uint16_t depth) {
    // The root always gets subfolders, so the tree can't end at once. Deeper folders average 0.3*2
    // + 0.3*6 + 0.1*12 = 3.6, enough to keep it growing although 30% have none.
    if (depth == 0) return static_cast<uint32_t>(rnd.Between(8, 14));
    const double u = rnd.Unit();
    if (u < 0.30) return 0;
    if (u < 0.60) return static_cast<uint32_t>(rnd.Between(1, 3));
    if (u < 0.90) return static_cast<uint32_t>(rnd.Between(4, 8));
    return static_cast<uint32_t>(rnd.Between(9, 15));
}

// About ten on average, with the long tail of big folders a real disk has.
uint32_t DrawFileCount(TRandom& rnd) {
    const double u = rnd.Unit();
    if (u < 0.25) return static_cast<uint32_t>(rnd.Between(0, 2));
    if (u < 0.93) return static_cast<uint32_t>(rnd.Between(3, 15));
    if (u < 0.99) return static_cast<uint32_t>(rnd.Between(16, 40));
    return static_cast<uint32_t>(rnd.Between(60, 300));
}

// Breadth first, so the tree fills level by level and ends about eight deep at a million records.
std::vector<TFolderNode> BuildFolderTree(TRandom& rnd, size_t budget) {
    std::vector<TFolderNode> nodes(1);
    nodes[0].FileCount = static_cast<uint32_t>(rnd.Between(2, 6));
    // The array doubles as the queue, with q as its read position. Nodes not reached when the
    // budget is met keep ChildCount 0 and become leaves.
    for (size_t q = 0; q < nodes.size() && nodes.size() < budget; ++q) {
        const uint32_t fanout =
            std::min<uint32_t>(DrawFanout(rnd, nodes[q].Depth), static_cast<uint32_t>(budget - nodes.size()));
        nodes[q].FirstChild = static_cast<uint32_t>(nodes.size());
        nodes[q].ChildCount = fanout;
        for (uint32_t i = 0; i < fanout; ++i) {
            TFolderNode child;
            child.Parent = static_cast<uint32_t>(q);
            child.Depth = static_cast<uint16_t>(nodes[q].Depth + 1);
            child.FileCount = DrawFileCount(rnd);
            // This may move the array, which is why the parent is reached as nodes[q] each time
            // and not through a reference.
            nodes.push_back(child);
        }
    }
    return nodes;
}

// Hands out records as NTFS does: the lowest free one first, sequence number bumped on reuse.
class TRecordAllocator {
public:
    TRecordAllocator(uint32_t first, uint32_t cap, size_t records)
        : FNext(first), FCap(cap), FSeq(records, 0) {}

    bool Allocate(uint32_t& record, uint16_t& seq) {
        if (!FFree.empty()) {
            record = FFree.top();
            FFree.pop();
        } else if (FNext < FCap) {
            record = FNext++;
        } else {
            return false;
        }
        // The first use gives 1. After 65535 the counter wraps to 0, which is skipped in favour of
        // 1.
        if (++FSeq[record] == 0) FSeq[record] = 1;
        seq = FSeq[record];
        return true;
    }
    void Release(uint32_t record) { FFree.push(record); }
    // Counts released records as well as those not yet handed out. The subtraction relies on FNext
    // starting no higher than FCap.
    size_t Free() const { return FFree.size() + (FCap - FNext); }

private:
    uint32_t FNext;
    uint32_t FCap;
    std::vector<uint16_t> FSeq;
    std::priority_queue<uint32_t, std::vector<uint32_t>, std::greater<uint32_t>> FFree;
};

class TPlanner {
public:
    // The last 0.5% of the records are never handed out: with 1,000,000 records the cap is
    // 995,000, and the slots above it stay at kNoItem.
    TPlanner(uint64_t records, uint64_t seed)
        : FRnd(seed),
          FSeed(seed),
          FAlloc(kFirstUserRecord, static_cast<uint32_t>(records - records / 200), records) {
        FPlan.Slots.resize(records);
    }

    TVolumePlan Run() {
        const uint64_t records = FPlan.Slots.size();
        // More folders than the records can take: creation stops when the MFT is full.
        const double budget = static_cast<double>(records - kFirstUserRecord) / kRecordsPerFolder * 1.3;
        const std::vector<TFolderNode> nodes =
            BuildFolderTree(FRnd, std::max<size_t>(1, static_cast<size_t>(budget)));
        // The root bypasses CreateItem: its record is fixed, no slot is written for it, and it
        // must be item 0 before CreateTree refers to it as a parent.
        TItem root;
        root.Seed = MixSeed(FSeed, 0);
        root.Record = kRootRecord;
        root.Seq = kRootRecord;
        root.Kind = TItemKind::Folder;
        FPlan.Items.push_back(root);
        CreateTree(nodes);
        DeleteSomeAtTheEnd();
        return std::move(FPlan);
    }

private:
    void CreateTree(const std::vector<TFolderNode>& nodes) {
        // Maps a node to its item. A parent's entry is set before its children are pushed, so the
        // lookup below finds it.
        std::vector<uint32_t> itemOf(nodes.size(), kRootItem);
        std::vector<uint32_t> stack{0};
        while (!stack.empty()) {
            const uint32_t n = stack.back();
            stack.pop_back();
            if (n != 0) {
                const TFolderNode& node = nodes[n];
                // Index is the place among the subfolders. Files count from 0 again, so a file and
                // a folder in one parent can have the same Index.
                if (!CreateItem(TItemKind::Folder, itemOf[node.Parent], n - nodes[node.Parent].FirstChild))
                    return;
                itemOf[n] = static_cast<uint32_t>(FPlan.Items.size() - 1);
                FFolders.push_back(itemOf[n]);
            }
            for (uint32_t i = 0; i < nodes[n].FileCount; ++i)
                if (!CreateItem(TItemKind::File, itemOf[n], i)) return;
            // Pushed in reverse so that the first child is popped first and its whole subtree is
            // created before the next sibling.
            for (uint32_t c = nodes[n].ChildCount; c-- > 0;) stack.push_back(nodes[n].FirstChild + c);
        }
    }

    bool CreateItem(TItemKind kind, uint32_t parent, uint32_t index) {
        TItem item;
        // The size of Items is the id this item is about to get, so each item has its own seed,
        // independent of how far FRnd has advanced.
        item.Seed = MixSeed(FSeed, FPlan.Items.size());
        item.Kind = kind;
        item.Parent = parent;
        item.Index = index;
        item.Depth = static_cast<uint16_t>(FPlan.Items[parent].Depth + 1);
        if (kind == TItemKind::File) DrawFileExtras(item);
        const bool twoRecords = item.ExtensionKind != TExtensionKind::None;
        // Checked before anything is taken, so a refused item leaves no record half assigned and
        // both Allocate calls below succeed.
        if (FAlloc.Free() < (twoRecords ? 2u : 1u)) return false;
        FAlloc.Allocate(item.Record, item.Seq);
        if (twoRecords) {
            FAlloc.Allocate(item.Extension, item.ExtensionSeq);
            // The base is always the lower record; its extension follows it.
            if (item.Extension < item.Record) {
                std::swap(item.Extension, item.Record);
                std::swap(item.ExtensionSeq, item.Seq);
            }
        }
        const uint32_t id = static_cast<uint32_t>(FPlan.Items.size());
        FPlan.Slots[item.Record] = {id, false};
        if (twoRecords) FPlan.Slots[item.Extension] = {id, true};
        FPlan.Items[parent].Children++;
        FPlan.Items.push_back(item);
        // Comes after the push because Delete looks the id up in Items, and the new file may
        // itself be the one picked.
        if (kind == TItemKind::File) Churn(id);
        return true;
    }

    void DrawFileExtras(TItem& item) {
        if (FRnd.Chance(kExtensionShare))
            item.ExtensionKind = FRnd.Chance(0.5) ? TExtensionKind::WholeData : TExtensionKind::SplitData;
        // FFolders leaves out the root. A draw that hits the file's own parent gives no link, so
        // the real share is a little under kHardLinkShare.
        if (FFolders.size() > 1 && FRnd.Chance(kHardLinkShare)) {
            const uint32_t f = FFolders[FRnd.Below(FFolders.size())];
            if (f != item.Parent) item.LinkFolder = f;
        }
    }

    void Churn(uint32_t id) {
        // Once 4096 ids are held, a new one overwrites a random entry. Ids of deleted files can
        // remain, and Delete ignores them.
        if (FRecent.size() < kRecentFiles)
            FRecent.push_back(id);
        else
            FRecent[FRnd.Below(kRecentFiles)] = id;
        if (FRnd.Chance(kChurnShare)) Delete(FRecent[FRnd.Below(FRecent.size())], true);
    }

    void Delete(uint32_t id, bool reuse) {
        TItem& item = FPlan.Items[id];
        // Folders are never deleted, so a live file always has a live parent. Repeated picks stop
        // here too, which keeps Children from being decremented twice.
        if (!item.Live || item.Kind != TItemKind::File) return;
        item.Live = false;
        FPlan.Items[item.Parent].Children--;
        // Without reuse the records stay out of the free list, and their slots go on naming the
        // dead item.
        if (!reuse) return;
        FAlloc.Release(item.Record);
        if (item.Extension) FAlloc.Release(item.Extension);
    }

    void DeleteSomeAtTheEnd() {
        const size_t n = static_cast<size_t>(static_cast<double>(FPlan.Items.size()) * kFinalDeleteShare);
        // Makes n attempts, not n deletions, as folders and dead files are passed over. Adding 1
        // skips the root, and n is 0 below 250 items, so Below is not called with 0.
        for (size_t i = 0; i < n; ++i)
            Delete(static_cast<uint32_t>(1 + FRnd.Below(FPlan.Items.size() - 1)), false);
    }

    TRandom FRnd;
    uint64_t FSeed;
    TRecordAllocator FAlloc;
    TVolumePlan FPlan;
    std::vector<uint32_t> FFolders;
    std::vector<uint32_t> FRecent;
};

}  // namespace

TVolumePlan PlanVolume(uint64_t records, uint64_t seed) { return TPlanner(records, seed).Run(); }

}  // namespace dorvale::bench
