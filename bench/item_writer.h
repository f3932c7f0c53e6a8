// Writes the records of the user area (kFirstUserRecord and up) from a volume plan:
// folders, files, their extension records, and the records deleted files left behind.
// Call Write for every record in increasing order; one thread.
#pragma once
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "bench_random.h"
#include "cluster_allocator.h"
#include "dump_tally.h"
#include "file_shape.h"
#include "volume_plan.h"

namespace dorvale::bench {

class TItemWriter {
public:
    struct TListEntry {
        uint32_t Type;
        std::u16string_view Name;
        uint64_t Vcn;
        uint64_t Ref;
        uint16_t Id;
    };

    TItemWriter(const TVolumePlan& plan, TClusterAllocator& clusters, TTally& tally, uint64_t seed);

    // Fills the kRecordSize-byte slot of `record`. False when a planned record did not fit.
    bool Write(uint32_t record, uint8_t* slot);

private:
    // The data extent a base record left for its extension record.
    struct TPendingExtension {
        std::vector<TRun> Runs;
        TNonResident Data;
        uint64_t BaseRef = 0;
    };

    // Where a file's data lies: the runs kept in the base record, those moved to its
    // extension record, and the runs of its non-resident named streams.
    struct TFileLayout {
        uint64_t Clusters = 0;
        std::vector<TRun> BaseRuns;
        std::vector<TRun> ExtensionRuns;
        std::vector<std::vector<TRun>> StreamRuns;
        uint64_t AllocatedClusters = 0;
    };

    TFileLayout PlaceFile(const TItem& item, const TFileShape& shape);
    std::vector<TListEntry> ListFor(const TItem& item, const TFileShape& shape, const TFileLayout& layout,
                                    size_t names) const;
    bool AddFileData(TRecordWriter& w, const TFileShape& shape, const TFileLayout& layout);
    bool WriteFolder(const TItem& item, uint8_t* slot);
    bool WriteFile(const TItem& item, uint8_t* slot);
    bool WriteExtension(const TItem& item, uint32_t record, uint8_t* slot);
    void Count(const TItem& item, const TFileShape& shape, uint64_t clusters);
    uint64_t ParentRef(uint32_t item) const;
    uint64_t NextLsn() { return FLsn += FRnd.Between(1, 5000); }

    const TVolumePlan& FPlan;
    TClusterAllocator& FClusters;
    TTally& FTally;
    TRandom FRnd;
    uint64_t FLsn = 0x100000;
    std::unordered_map<uint32_t, TPendingExtension> FPending;
};

}  // namespace dorvale::bench
