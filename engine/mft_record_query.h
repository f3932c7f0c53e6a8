// The single-record query on Linux, standing in for the file system's own: maps a record
// through the complete $MFT run map (every extent, wherever its attribute lives), reads it
// even where it straddles runs, applies the fixups, and answers only for in-use FILE records.
// Built once when a volume is opened; used on the reading thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "mft_record.h"

namespace dorvale {

class TByteSource;

// What a fetch found: an in-use FILE record, a slot that holds none (free, or not a FILE
// record), or bytes that could not be read (a read error, or no known extent maps them).
enum class TFetch { InUse, Absent, Unreadable };

class TMftRecordQuery {
public:
    struct TExtent {
        uint64_t Vcn = 0;
        uint64_t Length = 0;
        uint64_t Lcn = 0;
    };

    // `record0` holds record 0 of the MFT, fixups applied.
    TMftRecordQuery(TByteSource& volume, const TNTFS_VOLUME_DATA_BUFFER& geometry,
                    const uint8_t* record0);

    // Record n with fixups applied into `out` (R bytes); zeros unless it is an in-use record.
    TFetch Fetch(uint64_t n, uint8_t* out);
    bool Query(uint64_t n, uint8_t* out) { return Fetch(n, out) == TFetch::InUse; }

    // $MFT's attribute list could not be read whole, or an extension record holding some of
    // its extents could not be read: the records those extents hold are Unreadable.
    bool MapIncomplete() const { return FMapIncomplete; }

    const std::vector<TExtent>& Extents() const { return FExtents; }

private:
    bool ReadStream(uint64_t offset, uint8_t* out, size_t len);
    bool ReadRecordRaw(uint64_t n, uint8_t* out);
    void AddDataExtents(const uint8_t* record);
    void FollowAttributeList(const uint8_t* record0);

    TByteSource& FVolume;
    TNTFS_VOLUME_DATA_BUFFER FGeometry;
    std::vector<TExtent> FExtents;  // sorted by Vcn
    bool FMapIncomplete = false;
};

}  // namespace dorvale
