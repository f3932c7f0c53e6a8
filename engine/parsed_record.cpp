/*
 * Turns the raw bytes of one FILE record into a TParsedRecord. ParseRecord clears the output,
 * checks the signature, applies the fixups and reads the header, then passes each attribute to
 * ParseAttribute, which picks a parser by type code. Results are appended in record order, while
 * names and attribute lists go to side containers that the entries refer to by index.
 */
#include "parsed_record.h"

#include "filetime.h"
#include "le_bytes.h"
#include "ntfs_layout.h"
#include "record_parse.h"

namespace dorvale {

namespace {

bool ParseFileNameAttribute(const TAttributeView& attr, TParsedRecord& out) {
    if (attr.NonResident) return true;
    if (!attr.ResidentValueFits) return false;
    TFileNameView fn;
    if (!ParseFileName(attr.Value, attr.ValueLength, fn)) return false;
    // Short DOS names never become names or links.
    if (fn.Namespace == ntfs::file_name::kNamespaceDos || fn.NameLength == 0) return true;
    TParsedAttribute& a = out.Attributes.emplace_back();
    a.Kind = TParsedKind::FileName;
    a.NameLength = fn.NameLength;
    // Taken before the append: names of 3 and 5 characters start at 0 and 4, the terminator
    // counted.
    a.NameStart = static_cast<uint32_t>(out.Names.size());
    a.ParentRef = fn.ParentRef;
    // The extra character is the terminator, so fn.Name must hold one right after its NameLength
    // characters.
    out.Names.append(fn.Name, fn.NameLength + 1u);
    return true;
}

bool ParseDataAttribute(const TAttributeView& attr, const uint8_t* record, TParsedRecord& out) {
    // Built aside and added only at the end, so a run list that fails to parse leaves no
    // half-filled entry behind.
    TParsedAttribute a;
    a.Kind = TParsedKind::Data;
    a.NonResident = attr.NonResident;
    a.Named = attr.Named;
    if (attr.NonResident) {
        TRunSummary runs;
        if (!ParseNonResidentData(attr, runs, nullptr)) return false;
        a.RecordOffset = static_cast<uint32_t>(attr.Bytes - record);
        a.Length = attr.Length;
        a.DataSize = runs.RealSize;
        a.Clusters = runs.TotDataRunClusters;
        a.NumRuns = runs.NumDataRuns;
    } else if (!attr.Named) {
        // Only the unnamed stream is checked and sized here; a named resident one is still listed,
        // with DataSize 0.
        if (!attr.ResidentValueFits) return false;
        a.DataSize = attr.ValueLength;
    }
    out.Attributes.push_back(a);
    return true;
}

// False means a layout that does not check out; attributes skipped on purpose and unhandled types
// return true.
bool ParseAttribute(uint32_t type, const TAttributeView& attr, const uint8_t* record, TParsedRecord& out) {
    switch (type) {
        case kAttrStandardInformation: {
            if (attr.NonResident) return true;
            TStandardInfo info;
            if (!ParseStandardInformation(attr, info)) return false;
            TParsedAttribute& a = out.Attributes.emplace_back();
            a.Kind = TParsedKind::StandardInformation;
            a.ModifiedDate = FileTimeToDateTime(info.ModifiedTicks);
            a.DosAttributes = info.Attributes;
            return true;
        }
        case kAttrAttributeList: {
            // Read as resident whatever the flag says: a non-resident list has 0 there.
            if (!attr.ResidentValueFits) return false;
            if (attr.ValueLength == 0) return true;
            std::vector<TATTRIB_RECORD> entries;
            if (!ParseAttributeList(attr.Value, attr.ValueLength, entries)) return false;
            TParsedAttribute& a = out.Attributes.emplace_back();
            a.Kind = TParsedKind::AttributeList;
            a.ListIndex = static_cast<uint32_t>(out.AttributeLists.size());
            out.AttributeLists.push_back(std::move(entries));
            return true;
        }
        case kAttrFileName:
            return ParseFileNameAttribute(attr, out);
        case kAttrData:
            return ParseDataAttribute(attr, record, out);
        default:
            return true;
    }
}

}  // namespace

void ParseRecord(uint8_t* record, size_t R, bool fixedUp, TParsedRecord& out) {
    out.IsFile = false;
    out.AttributesOk = false;
    out.Attributes.clear();
    out.Names.clear();
    out.AttributeLists.clear();
    if (!IsFileRecord(record, R)) return;
    // Must come before the fields are read, and only once: afterwards the stride ends hold real
    // data, not the sequence number a second pass would compare.
    if (!fixedUp && !ApplyFixups(record, R)) return;
    // An early return above leaves the header fields below as the previous record set them, so
    // they count only when IsFile is true.
    out.IsFile = true;
    out.HardLinkCount = ReadU16(record + ntfs::record::kHardLinkCount);
    out.Flags = ReadU16(record + ntfs::record::kFlags);
    out.SequenceNumber = ReadU16(record + ntfs::record::kSequenceNumber);
    out.BaseFileRec = ReadU64(record + ntfs::record::kBaseReference);
    // Entries added before a bad attribute stay in `out` even when this ends up false.
    out.AttributesOk = ForEachAttribute(record, R, [&](uint32_t type, const TAttributeView& attr) {
        return ParseAttribute(type, attr, record, out);
    });
}

}  // namespace dorvale
