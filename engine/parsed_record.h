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

struct TParsedAttribute {
    TParsedKind Kind = TParsedKind::Data;
    bool NonResident = false;
    bool Named = false;
    uint8_t NameLength = 0;  // FileName
    // FileName: start in TParsedRecord::Names; Data: the attribute's offset in the record;
    // AttributeList: index in TParsedRecord::AttributeLists.
    uint32_t Offset = 0;
    // StandardInformation: attributes; resident Data: value length; non-resident Data: attribute length.
    uint32_t Value32 = 0;
    uint32_t Clusters = 0;  // non-resident Data
    int32_t NumRuns = 0;    // non-resident Data
    uint64_t Value64 = 0;   // FileName: parent reference; non-resident Data: real size
    double Time = 0;        // StandardInformation: modification time
};

struct TParsedRecord {
    bool IsFile = false;        // "FILE" and fixups within the record
    bool AttributesOk = false;  // every attribute's layout checked out
    uint16_t HardLinkCount = 0;
    uint16_t Flags = 0;
    uint64_t BaseFileRec = 0;
    std::vector<TParsedAttribute> Attributes;
    std::u16string Names;  // the names of FileName attributes, each NUL-terminated
    std::vector<std::vector<TATTRIB_RECORD>> AttributeLists;
};

// Parses the R bytes of one record, applying the fixups in place unless `fixedUp`.
void ParseRecord(uint8_t* record, size_t R, bool fixedUp, TParsedRecord& out);

}  // namespace dorvale
