/*
 * Maps the clusters of the $MFT stream to clusters of the volume and reads single records through
 * that map. The constructor enters the extents found in record 0, then follows its attribute list
 * to the records holding the others, which are themselves read through the map built so far. Fetch
 * turns a record number into a stream offset, ReadStream splits the read at extent boundaries, and
 * the bytes are checked before they count as a record. The extents change only during
 * construction.
 */
#include "mft_record_query.h"

#include <algorithm>
#include <cstring>

#include "le_bytes.h"
#include "ntfs_layout.h"
#include "platform/byte_source.h"
#include "record_parse.h"

namespace dorvale {

namespace {

// Bounds the buffer sized from a non-resident list's RealSize, a number that comes from the
// volume.
constexpr size_t kMaxAttributeList = 256 * 1024;

// Absolute extents of one run list, skipping sparse runs.
std::vector<TMftRecordQuery::TExtent> ToExtents(const std::vector<TDATA_RUN>& runs,
                                                uint64_t firstVcn) {
    // With firstVcn 0, runs of 10 clusters at 100, 5 sparse, and 20 at distance -30 give the
    // extents {0, 10, 100} and {15, 20, 70}: the hole takes up VCNs but leaves the base for the
    // next distance at 100.
    std::vector<TMftRecordQuery::TExtent> out;
    uint64_t vcn = firstVcn;
    uint64_t lcn = 0;
    for (const TDATA_RUN& r : runs) {
        // Unsigned addition wraps, so a negative distance moves lcn backwards without signed
        // overflow.
        lcn = r.IsOffset ? lcn + static_cast<uint64_t>(r.Offset) : static_cast<uint64_t>(r.Offset);
        // A distance of 0 marks a hole, while an absolute start of 0 is a real location, cluster
        // 0.
        const bool sparse = r.IsOffset && r.Offset == 0;
        // A run whose start works out negative is dropped, but vcn still advances below, so later
        // runs keep their place in the stream.
        if (!sparse && static_cast<int64_t>(lcn) >= 0) out.push_back({vcn, r.RunLength, lcn});
        vcn += r.RunLength;
    }
    return out;
}

}  // namespace

// The volume is held by reference and must outlive this object; the geometry is copied. Its
// cluster and record sizes must not be zero, as later reads divide by them.
TMftRecordQuery::TMftRecordQuery(TByteSource& volume, const TNTFS_VOLUME_DATA_BUFFER& geometry,
                                 const uint8_t* record0)
    : FVolume(volume), FGeometry(geometry) {
    AddDataExtents(record0);
    FollowAttributeList(record0);
}

void TMftRecordQuery::AddDataExtents(const uint8_t* record) {
    ForEachAttribute(record, FGeometry.BytesPerFileRecordSegment,
                     [&](uint32_t type, const TAttributeView& attr) {
        // Named $DATA attributes are alternate streams; the records are in the unnamed one.
        if (type != kAttrData || !attr.NonResident || attr.Named) return true;
        TRunSummary summary;
        std::vector<TDATA_RUN> runs;
        if (!ParseNonResidentData(attr, summary, &runs)) return true;
        // An attribute in an extension record continues the stream at LowestVcn: with 1000 there,
        // its first run starts at VCN 1000, not 0.
        for (const TExtent& e : ToExtents(runs, static_cast<uint64_t>(summary.LowestVcn))) {
            // Ranges are half-open, so {0, 10} and {10, 5} only touch and both stay. An
            // overlapping extent is dropped whole: the first one entered wins, and entering the
            // same record twice adds nothing.
            const bool overlaps = std::any_of(FExtents.begin(), FExtents.end(), [&](const TExtent& o) {
                return e.Vcn < o.Vcn + o.Length && o.Vcn < e.Vcn + e.Length;
            });
            if (!overlaps) FExtents.push_back(e);
        }
        // Keeps the Vcn order that Extents() shows to callers; ReadStream searches linearly and
        // does not need it.
        std::sort(FExtents.begin(), FExtents.end(),
                  [](const TExtent& a, const TExtent& b) { return a.Vcn < b.Vcn; });
        return true;
    });
}

void TMftRecordQuery::FollowAttributeList(const uint8_t* record0) {
    const size_t R = FGeometry.BytesPerFileRecordSegment;
    const uint32_t C = FGeometry.BytesPerCluster;
    std::vector<uint8_t> list;
    ForEachAttribute(record0, R, [&](uint32_t type, const TAttributeView& attr) {
        if (type != kAttrAttributeList) return true;
        if (!attr.NonResident) {
            if (attr.ResidentValueFits) list.assign(attr.Value, attr.Value + attr.ValueLength);
            return false;
        }
        TRunSummary summary;
        std::vector<TDATA_RUN> runs;
        if (!ParseNonResidentData(attr, summary, &runs)) return false;
        list.resize(std::min<uint64_t>(summary.RealSize, kMaxAttributeList));
        size_t got = 0;
        for (const TExtent& e : ToExtents(runs, 0)) {
            if (got >= list.size()) break;
            // The last piece is cut to the list's size: 5000 bytes over two one-cluster extents of
            // 4096 are read as 4096 and then 904.
            const uint64_t bytes = std::min<uint64_t>(e.Length * C, list.size() - got);
            const size_t read = FVolume.ReadFully(list.data() + got, bytes, e.Lcn * C);
            got += read;
            // Entries after a hole would be read at the wrong place: keep what came before it.
            if (read != bytes) break;
        }
        // A list cut short is still used up to the last byte read, but the map is marked as
        // possibly lacking extents.
        if (got < list.size()) FMapIncomplete = true;
        list.resize(got);
        return false;
    });
    // Each $DATA extent lives in some record; those records are found through extents
    // already known, so keep going while a pass makes progress.
    std::vector<uint64_t> pending;
    namespace entry = ntfs::list_entry;
    for (size_t pos = 0; InBounds(list.size(), pos, entry::kMinSize);) {
        const uint32_t type = ReadU32(&list[pos + entry::kType]);
        const uint16_t length = ReadU16(&list[pos + entry::kLength]);
        // A zero length would leave pos where it is and loop forever.
        if (type == kAttrEnd || length == 0) break;
        const uint64_t r = RecordNumberOf(ReadU64(&list[pos + entry::kReference]));
        // Record 0 is left out because the constructor has already entered its extents. A record
        // listed several times is harmless, as its repeated extents overlap.
        if (type == kAttrData && list[pos + entry::kNameLength] == 0 && r != 0) pending.push_back(r);
        pos += length;
    }
    std::vector<uint8_t> record(R);
    // If record 40 lies in an extent described by record 90, the first pass fails on 40 but enters
    // 90, and the second then reaches 40. Every further pass needs a removal in the one before, so
    // the loop ends.
    for (bool progress = true; progress && !pending.empty();) {
        progress = false;
        for (auto it = pending.begin(); it != pending.end();) {
            if (ReadRecordRaw(*it, record.data()) && IsFileRecord(record.data(), R) &&
                ApplyFixups(record.data(), R)) {
                AddDataExtents(record.data());
                it = pending.erase(it);
                progress = true;
            } else {
                ++it;
            }
        }
    }
    if (!pending.empty()) FMapIncomplete = true;
}

// On false, out may already hold the pieces read before the failure.
bool TMftRecordQuery::ReadStream(uint64_t offset, uint8_t* out, size_t len) {
    const uint32_t C = FGeometry.BytesPerCluster;
    while (len > 0) {
        const uint64_t vcn = offset / C;
        auto e = std::find_if(FExtents.begin(), FExtents.end(), [&](const TExtent& x) {
            // Subtracting after the first test avoids computing Vcn + Length, which could wrap.
            return vcn >= x.Vcn && vcn - x.Vcn < x.Length;
        });
        if (e == FExtents.end()) return false;
        // With 1024-byte clusters and the extent {8, 2, 100}, a 4096-byte record at offset 8192
        // gets 2048 bytes from volume offset 102400; the next turn looks up VCN 10 for the rest.
        const uint64_t inExtent = (e->Vcn + e->Length) * C - offset;
        const size_t piece = static_cast<size_t>(std::min<uint64_t>(inExtent, len));
        const uint64_t at = e->Lcn * C + (offset - e->Vcn * C);
        if (FVolume.ReadFully(out, piece, at) != piece) return false;
        out += piece;
        offset += piece;
        len -= piece;
    }
    return true;
}

bool TMftRecordQuery::ReadRecordRaw(uint64_t n, uint8_t* out) {
    const uint64_t R = FGeometry.BytesPerFileRecordSegment;
    // Keeps n * R from wrapping round to the offset of a different record.
    if (n > UINT64_MAX / R) return false;
    return ReadStream(n * R, out, R);
}

TFetch TMftRecordQuery::Fetch(uint64_t n, uint8_t* out) {
    const size_t R = FGeometry.BytesPerFileRecordSegment;
    const uint64_t valid = static_cast<uint64_t>(FGeometry.MftValidDataLength);
    TFetch result = TFetch::Absent;
    // The division drops a partial record at the end: 2500 valid bytes with 1024-byte records
    // admit only records 0 and 1. Numbers past that are Absent without a read.
    if (n < valid / R) {
        if (!ReadRecordRaw(n, out))
            result = TFetch::Unreadable;
        else if (IsFileRecord(out, R) && ApplyFixups(out, R) && (ReadU16(out + ntfs::record::kFlags) & kRecInUse) != 0)
            result = TFetch::InUse;
    }
    // A failed read or a rejected record may have left bytes in out, so they are cleared before
    // the caller sees them.
    if (result != TFetch::InUse) std::memset(out, 0, R);
    return result;
}

}  // namespace dorvale
