// Builds NTFS FILE records for tests and fuzz seeds: header, update sequence, attributes,
// laid out by the kit's record writer. Build() gives the on-disk form (sector ends moved
// into the update-sequence array). Plain value type; no shared state.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ntfs_layout.h"
#include "run_list.h"

namespace dorvale::test {

using kit::EncodeRunList;
using kit::TRunSpec;

struct TListEntry {
    TListEntry(uint32_t type, uint64_t fileRef, std::u16string name = {}, uint64_t lowestVcn = 0)
        : Type(type), FileRef(fileRef), Name(std::move(name)), LowestVcn(lowestVcn) {}
    uint32_t Type;
    uint64_t FileRef;
    std::u16string Name;
    uint64_t LowestVcn;
};

// The value of an $ATTRIBUTE_LIST holding these entries.
std::vector<uint8_t> EncodeAttributeList(const std::vector<TListEntry>& entries);

constexpr uint8_t kPosix = ntfs::file_name::kNamespacePosix, kWin32 = ntfs::file_name::kNamespaceWin32,
                  kDos = ntfs::file_name::kNamespaceDos, kWin32AndDos = ntfs::file_name::kNamespaceWin32AndDos;
constexpr uint16_t kFlagInUse = 0x0001, kFlagFolder = 0x0002;
constexpr uint32_t kTypeStandardInfo = kAttrStandardInformation, kTypeAttributeList = kAttrAttributeList,
                   kTypeFileName = kAttrFileName, kTypeData = kAttrData, kTypeIndexRoot = kAttrIndexRoot;

// A file reference with a sequence number in the high 16 bits.
constexpr uint64_t Ref(uint64_t recno, uint16_t sequence = 1) {
    return recno | (static_cast<uint64_t>(sequence) << 48);
}

class TRecordBuilder {
public:
    explicit TRecordBuilder(uint32_t recordSize = 1024, uint32_t sectorSize = 512);

    TRecordBuilder& Flags(uint16_t flags);
    TRecordBuilder& File() { return Flags(kFlagInUse); }
    TRecordBuilder& Folder() { return Flags(kFlagInUse | kFlagFolder); }
    TRecordBuilder& LinkCount(uint16_t count);
    TRecordBuilder& Base(uint64_t reference);
    TRecordBuilder& UpdateSequenceNumber(uint16_t usn);

    TRecordBuilder& StandardInfo(uint64_t modifiedTicks, uint32_t attributes = 0x20);
    TRecordBuilder& FileName(uint64_t parentRef, std::u16string_view name, uint8_t ns = kWin32);
    TRecordBuilder& ResidentData(uint32_t length, std::u16string_view stream = u"");
    TRecordBuilder& NonResidentData(uint64_t realSize, const std::vector<TRunSpec>& runs,
                                    std::u16string_view stream = u"", uint64_t lowestVcn = 0);
    // A non-resident attribute of any type.
    TRecordBuilder& NonResident(uint32_t type, uint64_t realSize, const std::vector<TRunSpec>& runs,
                                std::u16string_view name = u"", uint64_t lowestVcn = 0);
    // Sets the initialised size of the last non-resident attribute added.
    TRecordBuilder& InitializedSize(uint64_t size);
    TRecordBuilder& AttributeList(const std::vector<TListEntry>& entries);
    // A resident attribute of any type with the given value.
    TRecordBuilder& Resident(uint32_t type, const std::vector<uint8_t>& value,
                             std::u16string_view name = u"");
    // Whole attribute bytes as given (header included), placed unchanged.
    TRecordBuilder& Raw(const std::vector<uint8_t>& attribute);

    // The record as stored on disk (update sequence applied), exactly R bytes.
    std::vector<uint8_t> Build() const;
    // The record as after fixups (what the record query returns).
    std::vector<uint8_t> BuildFixedUp() const;
    // Offset of attribute i inside the record.
    size_t AttributeOffset(size_t i) const;

private:
    uint32_t FR;
    uint32_t FSector;
    uint16_t FFlags = kFlagInUse;
    uint16_t FLinkCount = 1;
    uint64_t FBase = 0;
    uint16_t FUsn = 0x0001;
    std::vector<std::vector<uint8_t>> FAttributes;

    std::vector<uint8_t> Assemble(bool protect) const;
};

}  // namespace dorvale::test
