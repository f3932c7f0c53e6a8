// A FILE record parsed from its bytes alone: header fields and its attributes in record
// order, ready to be entered by the one thread that owns the table. ParseRecord touches
// nothing but the record and the upper-case-free parsers, so it may run on any thread;
// a TParsedRecord is reused from record to record to avoid allocation.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mft_record.h"

namespace dorvale {

enum class TParsedKind : uint8_t { StandardInformation, AttributeList, FileName, Data };

// Each field belongs to the kinds named beside it and stays zero in the others.
struct TParsedAttribute {
    TParsedKind Kind = TParsedKind::Data;
    bool NonResident = false;    // Data
    bool Named = false;          // Data: an alternate stream
    uint8_t NameLength = 0;      // FileName: characters
    uint32_t NameStart = 0;      // FileName: where the name starts in TParsedRecord::Names
    uint32_t ListIndex = 0;      // AttributeList: index in TParsedRecord::AttributeLists
    uint32_t RecordOffset = 0;   // non-resident Data: where the attribute starts in the record
    uint32_t Length = 0;         // non-resident Data: the whole attribute's length
    uint32_t DosAttributes = 0;  // StandardInformation
    uint32_t Clusters = 0;       // non-resident Data: allocated clusters of its runs
    int32_t NumRuns = 0;         // non-resident Data
    uint64_t ParentRef = 0;      // FileName: the parent's file reference
    uint64_t DataSize = 0;       // Data: resident value length or non-resident real size
    double ModifiedDate = 0;     // StandardInformation
    char16_t* Stored = nullptr;  // FileName: the name copied into the table's store, where a parser did so
};

struct TParsedRecord {
    bool IsFile = false;        // "FILE" and fixups within the record
    bool AttributesOk = false;  // every attribute's layout checked out
    uint16_t HardLinkCount = 0;
    uint16_t Flags = 0;
    uint16_t SequenceNumber = 0;  // how often the record was reused
    uint64_t BaseFileRec = 0;
    std::vector<TParsedAttribute> Attributes;
    std::u16string Names;  // the names of FileName attributes, each NUL-terminated
    std::vector<std::vector<TATTRIB_RECORD>> AttributeLists;
};

// Parses the R bytes of one record, applying the fixups in place unless `fixedUp`.
void ParseRecord(uint8_t* record, size_t R, bool fixedUp, TParsedRecord& out);

}  // namespace dorvale
