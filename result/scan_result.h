// TScanResult: the window's one scan result. It owns the scanner with its table, the folder
// tree's rows over it, and what is derived from them: the extension statistics with their
// colour ranking and the file list's size-order index. Derived data is built on first read and
// dropped when removals reach the totals, so every reader sees the result as it is now.
// Listeners hear what changed: `Removed` (entries marked removed; rows strike them at once),
// `Totals` (the marks reached the totals; derived data is built again on its next read) and
// `Replaced` (a new scan, none, or a folder walked again: the rows are new).
//
// Call order: Adopt (a finished scan, in tree order) -> reads, MarkRemoved ... RecountRemoved
// -> Clear or the next Adopt. One thread; the scanner is handed over only once no thread of
// its scan runs. A scanner let go is freed on a helper thread once its rows are gone (a
// million entries take the better part of 100 ms to free); the next release and the
// destructor wait for it.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "ext_stats.h"
#include "folder_refresh.h"
#include "row_weights.h"
#include "ntfs_files.h"
#include "size_order.h"
#include "tree_rows.h"

namespace dorvale {

enum class TResultChange { Removed, Totals, Replaced };

class TScanResult {
public:
    using TListener = std::function<void(TResultChange)>;

    TScanResult() = default;
    ~TScanResult();
    TScanResult(const TScanResult&) = delete;
    TScanResult& operator=(const TScanResult&) = delete;

    // Takes a finished scan and builds its top row. False when the scan has no root folder:
    // the result is then empty. Either way listeners hear `Replaced`. `stats` may come built
    // over this table already (the scan's own thread builds them while nothing else reads it).
    bool Adopt(std::unique_ptr<TNTFS_FILES> scan, TExtSizes stats = {});
    // Frees the rows and the scanner; listeners hear `Replaced`.
    void Clear();
    bool Empty() const { return !FScan; }

    TNTFS_FILES* Scan() const { return FScan.get(); }
    TTreeRows& Rows() { return FRows; }
    const TTreeRows& Rows() const { return FRows; }
    // The top folder's record, or null.
    const TMFT_RECORD* Top() const;

    // Files not removed, per extension; Top12 is the colour ranking.
    const TExtSizes& ExtensionStats();
    // Files not removed, largest by the measure first; a running search keeps its own reference.
    std::shared_ptr<const TSizeOrderIndex> SizeOrder();
    // Size or size on disk for the rows' shares and order, the treemap and the file list; kept
    // for the next results. The views must be shown the change (sort, redraw, reload).
    void SetMeasure(TSizeMeasure measure);
    TSizeMeasure Measure() const { return FRows.Measure(); }
    // The rows' changes against a compared scan were replaced (TTreeRows::SetChanges); the growth
    // map's weights derived from them are built again on first read.
    void ChangesReplaced();
    const TGrowthWeights& Growth();

    // Marks the entry at table position `pos` and its subtree removed; false when nothing was
    // newly marked.
    bool MarkRemoved(size_t pos);
    // The marks since the last recount reach the folders' totals and the derived data.
    void RecountRemoved();
    // A folder walked again takes the place of its subtree (folder_refresh.h); the rows and the
    // derived data are made again and listeners hear `Replaced`. Readers of the rows must have
    // let them go. False when the folder is no longer in the result: the rows are made again
    // all the same.
    bool ApplyRefresh(TFolderRefresh& refresh);

    // Returns an id for Unlisten. Listeners may not add or remove listeners while told.
    int Listen(TListener listener);
    void Unlisten(int id);
    // `wait` returns once a reader of the records on another thread has stopped; it runs before
    // the table is marked, recounted or freed. Same ids as Listen.
    int ListenBeforeChange(std::function<void()> wait);

private:
    void DropDerived();
    void Release();
    void Tell(TResultChange change);
    void WaitForReaders();

    std::unique_ptr<TNTFS_FILES> FScan;
    std::thread FFreeing;  // frees the last scanner let go
    TTreeRows FRows;
    TExtSizes FStats;
    std::shared_ptr<const TSizeOrderIndex> FSizeOrder;
    std::unique_ptr<TGrowthWeights> FGrowth;
    struct TEntry {
        int Id;
        TListener Listener;
    };
    std::vector<TEntry> FListeners;
    struct TWaiter {
        int Id;
        std::function<void()> Wait;
    };
    std::vector<TWaiter> FWaiters;
    int FNextId = 1;
};

}  // namespace dorvale
