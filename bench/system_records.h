// The records a formatted NTFS volume starts with: the metadata files 0-15 ($MFT with data
// the size of the dump, $UpCase at 10, the root "." at 5 that is its own parent), $Extend's
// files, and the two standard folders in the root. Also the volume geometry for the trailer.
// Call order: constructor -> FirstUserLcn (place the user files) -> Write. One thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cluster_allocator.h"
#include "dump_tally.h"
#include "mft_record.h"
#include "record_writer.h"

namespace dorvale::bench {

// The generator writes its records with the NTFS writer kit.
using namespace kit;

class TSystemVolume {
public:
    TSystemVolume(uint64_t records, uint64_t seed);

    // Where the user files' clusters may start: past the MFT and its zone.
    uint64_t FirstUserLcn() const { return FZoneEnd; }
    // Sizes the volume around the user area's clusters and writes records 0..kFirstUserRecord-1
    // into `slots`. False when a record did not fit (a fault of this generator).
    bool Write(const TClusterAllocator& user, uint8_t* slots, TTally& tally);
    const TNTFS_VOLUME_DATA_BUFFER& Geometry() const { return FGeometry; }

    struct TAttr {
        uint32_t Type = 0;
        std::u16string Name;
        uint64_t Size = 0;       // resident value length, or the non-resident real size
        std::vector<TRun> Runs;  // non-resident when not empty
    };
    struct TRecord {
        uint32_t Number = 0;
        uint16_t Seq = 1;
        uint16_t Flags = 0;
        uint32_t Parent = 0;  // 0: a record without a name
        std::u16string Name;
        uint32_t Attributes = 0;
        std::vector<TAttr> Attrs;  // after $STANDARD_INFORMATION and $FILE_NAME, in type order
    };

private:
    std::vector<TRecord> Describe() const;
    void AddMetadataFiles(std::vector<TRecord>& out) const;
    void AddExtendFiles(std::vector<TRecord>& out) const;
    void AddRootFolders(std::vector<TRecord>& out) const;
    bool WriteOne(const TRecord& r, uint8_t* slot, uint64_t lsn);
    void Count(const TRecord& r, TTally& tally) const;

    uint64_t FRecords;
    uint64_t FSeed;
    uint64_t FMftClusters;
    std::vector<TRun> FMftRuns;
    uint64_t FZoneEnd;
    uint64_t FTotalClusters = 0;
    uint64_t FSystemClusters = 0;
    TNTFS_VOLUME_DATA_BUFFER FGeometry;
};

}  // namespace dorvale::bench
