// Assembles MFT record sets, MFT dumps ("VOLDATA" trailer optional) and the usual system
// records in memory for tests and fuzz seeds. Plain values; no shared state.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "dump_trailer.h"
#include "mft_record.h"

namespace dorvale::test {

// Records of one MFT by number; slots without a record are zeros.
class TMftImage {
public:
    explicit TMftImage(uint32_t recordSize = 1024) : FR(recordSize) {}

    void Put(uint64_t recno, std::vector<uint8_t> record);
    // At least `count` slots (the MFT may end in unused slots).
    void Reserve(uint64_t count);
    uint32_t RecordSize() const { return FR; }
    uint64_t RecordCount() const;
    const std::map<uint64_t, std::vector<uint8_t>>& Records() const { return FRecords; }
    // RecordCount() x R bytes, record after record.
    std::vector<uint8_t> Bytes() const;

private:
    uint32_t FR;
    uint64_t FMinCount = 0;
    std::map<uint64_t, std::vector<uint8_t>> FRecords;
};

// Geometry of a dump of `records` records: S = 512, MftValidDataLength = records x R.
TNTFS_VOLUME_DATA_BUFFER DumpGeometry(uint32_t R, uint32_t C, uint64_t records);

using kit::EncodeTrailer;

// The records followed by the trailer when one is given.
std::vector<uint8_t> MakeDump(const TMftImage& mft,
                              const std::optional<TNTFS_VOLUME_DATA_BUFFER>& trailer);
// With the trailer of DumpGeometry(R, C, RecordCount()).
std::vector<uint8_t> MakeDump(const TMftImage& mft, uint32_t C);

struct TSystemOptions {
    uint32_t ClusterSize = 4096;  // the volume's own: sets the system files' cluster counts
    uint64_t MftLcn = 4;
};

// Records 0-15 as a formatter writes them: $MFT (its $DATA covering RecordCount() records
// in one run, so call after the other records are in), $MFTMirr, ..., the root "." (5),
// $UpCase (10) with 131072 bytes of data, $Extend (11); 12-15 unused.
void PutSystemRecords(TMftImage& mft, const TSystemOptions& options = {});

// 100-ns ticks since 1601 of a UTC time.
uint64_t Ticks(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
               int millisecond = 0);

}  // namespace dorvale::test
