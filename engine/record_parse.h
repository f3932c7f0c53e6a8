// Parsing the parts of a FILE record. Pure functions over the record's bytes: no table,
// no globals but the upper-case table, safe on any thread. Every read is bounds-checked;
// a false result means the bytes lie about their own layout.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "le_bytes.h"
#include "mft_record.h"
#include "ntfs_layout.h"

namespace dorvale {

// The header fields read by the decoder fit in R bytes and the signature is "FILE".
bool IsFileRecord(const uint8_t* record, size_t R);

// Puts the update-sequence words back at the end of each 512-byte stride. NTFS protects
// records in 512-byte strides whatever the sector size (4096-byte records on 4Kn disks carry
// nine words). False when the array lies outside R.
bool ApplyFixups(uint8_t* record, size_t R);

struct TAttributeView {
    const uint8_t* Bytes = nullptr;  // the attribute header
    uint32_t Length = 0;
    bool NonResident = false;
    bool Named = false;
    // The resident value fields, read whatever the non-resident flag says.
    const uint8_t* Value = nullptr;
    uint32_t ValueLength = 0;
    bool ResidentValueFits = false;
};

bool ParseAttributeHeader(const uint8_t* attr, uint32_t length, TAttributeView& view);

struct TStandardInfo {
    uint64_t ModifiedTicks = 0;
    uint32_t Attributes = 0;
};
bool ParseStandardInformation(const TAttributeView& attr, TStandardInfo& info);

struct TFileNameView {
    uint64_t ParentRef = 0;
    uint8_t NameLength = 0;
    uint8_t Namespace = 0;
    char16_t Name[256];  // NUL-terminated; left uninitialised, filled by ParseFileName
};
bool ParseFileName(const uint8_t* value, size_t valueLen, TFileNameView& name);

bool ParseAttributeList(const uint8_t* value, size_t valueLen, std::vector<TATTRIB_RECORD>& out);

struct TRunSummary {
    uint64_t RealSize = 0;
    int32_t NumDataRuns = 0;
    uint32_t TotDataRunClusters = 0;
    int64_t LowestVcn = 0;
};
// A non-resident attribute's sizes and run counts; with `runs`, the runs themselves.
bool ParseNonResidentData(const TAttributeView& attr, TRunSummary& summary,
                          std::vector<TDATA_RUN>* runs);

}  // namespace dorvale

namespace dorvale {

// Calls visit(type, view) for each attribute of a fixed-up record, stopping where the decoder
// stops (end marker, zero length, an attribute reaching R). False when the layout lies or
// visit returns false.
template <typename Visit>
bool ForEachAttribute(const uint8_t* record, size_t R, Visit&& visit) {
    size_t pos = ReadU16(record + ntfs::record::kFirstAttribute);
    for (;;) {
        // The type word ends where the length word starts.
        if (pos > R || R - pos < ntfs::attribute::kLength) return false;
        const uint32_t type = ReadU32(record + pos + ntfs::attribute::kType);
        if (type == kAttrEnd) return true;
        if (R - pos < ntfs::attribute::kLength + 4) return false;
        const uint32_t length = ReadU32(record + pos + ntfs::attribute::kLength);
        if (length == 0 || length >= R - pos) return true;
        TAttributeView view;
        if (!ParseAttributeHeader(record + pos, length, view)) return false;
        if (!visit(type, view)) return false;
        pos += length;
    }
}

}  // namespace dorvale

namespace dorvale {

// The initialised size of a fixed-up record's unnamed non-resident $DATA, or 0.
uint64_t UnnamedDataInitializedSize(const uint8_t* record, size_t R);

}  // namespace dorvale
