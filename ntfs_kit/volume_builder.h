// Builds a small NTFS volume image in memory: boot sector, the MFT laid out over the given
// extents, the $UpCase data and, on request, a $Bitmap. Enough for the engine's volume path;
// no indexes.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "dump_image.h"

namespace dorvale::test {

struct TVolumeLayout {
    uint32_t R = 1024;
    uint32_t C = 4096;
    uint32_t S = 512;
    // (first cluster, clusters) of each MFT extent, in MFT order.
    std::vector<std::pair<uint64_t, uint64_t>> MftExtents = {{4, 16}};
    // The volume's upper-case table; the built-in a-z folding when empty.
    std::vector<uint16_t> Upcase;
    // What $MFT's $DATA says is its size and its initialised part; the extents' size when 0.
    uint64_t MftDataSize = 0;
    uint64_t MftValidDataLength = 0;
    // When not 0: record 0 maps only the first extent and lists, in an attribute list, this
    // extension record, which maps the others (a fragmented $MFT whose record 0 is full).
    uint64_t MftExtensionRecord = 0;
    // When not 0: record 6 is a $Bitmap one cluster long after the $UpCase data (and the
    // attribute list's cluster), and the volume ends with this many free clusters; every
    // cluster before them is in use.
    uint64_t FreeClusters = 0;
    // With an extension record: one $DATA attribute per further extent, each with its own
    // lowest VCN and its own attribute-list entry, instead of one attribute mapping them all.
    bool ExtentPerAttribute = false;
    // With an extension record: record 0's attribute list is non-resident, in a cluster of its
    // own after the $UpCase data (see AttributeListCluster).
    bool NonResidentAttributeList = false;
};

// The MFT holds every record of `records` (its size is the extents' size); records 0 ($MFT,
// with the extents as runs), 10 ($UpCase, pointing at the table) and 6 when asked for are made here.
std::vector<uint8_t> BuildVolumeImage(const TVolumeLayout& layout, TMftImage records);

// The cluster holding record 0's non-resident attribute list.
uint64_t AttributeListCluster(const TVolumeLayout& layout);

// The volume-relative byte offset of MFT byte `mftOffset` through the extents.
uint64_t MftByteOnVolume(const TVolumeLayout& layout, uint64_t mftOffset);

// Where BuildVolumeImage puts the $UpCase data and the $Bitmap data (volume byte offsets).
uint64_t UpcaseOnVolume(const TVolumeLayout& layout);
uint64_t BitmapOnVolume(const TVolumeLayout& layout);

}  // namespace dorvale::test
