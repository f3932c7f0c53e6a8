/*
 * Collects finished attributes as separate byte blocks and joins them into a record only when one
 * is built. The typed methods encode a value and pass through Resident or NonResident to Raw,
 * which appends; the blocks keep the order of the calls and are not sorted by type. Building goes
 * through TRecordWriter on a fresh buffer and leaves the builder unchanged, so the same builder
 * can give both forms or be extended and built again.
 */
#include "record_builder.h"

#include <stdexcept>

#include "le_bytes.h"
#include "record_writer.h"

namespace dorvale::test {

namespace {

constexpr size_t kStandardInfoValueSize = ntfs::std_info::kSize;

uint64_t Clusters(const std::vector<TRunSpec>& runs) { return kit::TotalClusters(runs); }

}  // namespace

TRecordBuilder::TRecordBuilder(uint32_t recordSize, uint32_t sectorSize)
    : FR(recordSize), FSector(sectorSize) {}

TRecordBuilder& TRecordBuilder::Flags(uint16_t flags) {
    FFlags = flags;
    return *this;
}

TRecordBuilder& TRecordBuilder::LinkCount(uint16_t count) {
    FLinkCount = count;
    return *this;
}

TRecordBuilder& TRecordBuilder::Base(uint64_t reference) {
    FBase = reference;
    return *this;
}

TRecordBuilder& TRecordBuilder::UpdateSequenceNumber(uint16_t usn) {
    FUsn = usn;
    return *this;
}

// The one time given is used for all four timestamps.
TRecordBuilder& TRecordBuilder::StandardInfo(uint64_t modifiedTicks, uint32_t attributes) {
    std::vector<uint8_t> v(kStandardInfoValueSize, 0);
    kit::WriteStandardInformation(v.data(), {modifiedTicks, modifiedTicks, modifiedTicks, modifiedTicks},
                                  attributes, 0);
    return Resident(kTypeStandardInfo, v);
}

// The value's size is the fixed part plus two bytes for each UTF-16 unit. Adding a name does not
// change the link count, which LinkCount sets.
TRecordBuilder& TRecordBuilder::FileName(uint64_t parentRef, std::u16string_view name, uint8_t ns) {
    std::vector<uint8_t> v(ntfs::file_name::kName + 2 * name.size(), 0);
    kit::TFileNameValue fn;
    fn.ParentRef = parentRef;
    fn.Name = name;
    fn.Namespace = ns;
    kit::WriteFileName(v.data(), fn, {});
    return Resident(kTypeFileName, v);
}

TRecordBuilder& TRecordBuilder::ResidentData(uint32_t length, std::u16string_view stream) {
    std::vector<uint8_t> v(length);
    // A repeating a to z pattern makes the content predictable: 28 bytes end in "zab".
    for (uint32_t i = 0; i < length; ++i) v[i] = static_cast<uint8_t>('a' + i % 26);
    return Resident(kTypeData, v, stream);
}

TRecordBuilder& TRecordBuilder::NonResidentData(uint64_t realSize, const std::vector<TRunSpec>& runs,
                                                std::u16string_view stream, uint64_t lowestVcn) {
    return NonResident(kTypeData, realSize, runs, stream, lowestVcn);
}

TRecordBuilder& TRecordBuilder::NonResident(uint32_t type, uint64_t realSize, const std::vector<TRunSpec>& runs,
                                            std::u16string_view name, uint64_t lowestVcn) {
    const uint64_t clusters = Clusters(runs);
    kit::TNonResident nr;
    nr.LowestVcn = lowestVcn;
    // The highest VCN is inclusive: 8 clusters from VCN 10 end at 17. Without clusters it equals
    // the lowest, which avoids going below zero at VCN 0.
    nr.HighestVcn = clusters == 0 ? lowestVcn : lowestVcn + clusters - 1;
    // Comes from the real size in steps of 4096, not from the runs: 5000 gives 8192, and 0 stays
    // 0.
    nr.AllocatedSize = (realSize + 4095) / 4096 * 4096;
    nr.RealSize = realSize;
    nr.InitializedSize = realSize;
    return Raw(kit::NonResidentAttribute(type, name, nr, runs));
}

// Patches the bytes of the attribute added last, so call it right after the non-resident attribute
// it is meant for, before adding another.
TRecordBuilder& TRecordBuilder::InitializedSize(uint64_t size) {
    WriteU64(&FAttributes.back().at(ntfs::nonresident::kInitializedSize), size);
    return *this;
}

TRecordBuilder& TRecordBuilder::AttributeList(const std::vector<TListEntry>& entries) {
    return Resident(kTypeAttributeList, EncodeAttributeList(entries));
}

std::vector<uint8_t> EncodeAttributeList(const std::vector<TListEntry>& entries) {
    std::vector<uint8_t> v;
    for (const TListEntry& e : entries) {
        const size_t at = v.size();
        // Growing the vector can move its storage, so the entry's place is kept as an offset and
        // data() is read again afterwards.
        v.resize(at + kit::AttributeListEntryBytes(e.Name.size()), 0);
        kit::WriteAttributeListEntry(v.data() + at, {e.Type, e.LowestVcn, e.FileRef, 0, e.Name});
    }
    return v;
}

TRecordBuilder& TRecordBuilder::Resident(uint32_t type, const std::vector<uint8_t>& value,
                                         std::u16string_view name) {
    return Raw(kit::ResidentAttribute(type, name, value));
}

TRecordBuilder& TRecordBuilder::Raw(const std::vector<uint8_t>& attribute) {
    FAttributes.push_back(attribute);
    return *this;
}

// Adds up the sizes of the attributes before i. With i equal to the number of attributes it gives
// the end of the last one; a larger i throws std::out_of_range.
size_t TRecordBuilder::AttributeOffset(size_t i) const {
    size_t pos = kit::FirstAttributeOffset(FR, FSector);
    for (size_t k = 0; k < i; ++k) pos += FAttributes.at(k).size();
    return pos;
}

std::vector<uint8_t> TRecordBuilder::Assemble(bool protect) const {
    std::vector<uint8_t> r(FR, 0);
    kit::TRecordWriter w(r.data(), FR, FSector);
    // The record number is left at 0 and the sequence number is 1; TMftImage::Put fills in the
    // number once the slot is known.
    w.Header(0, 1, FFlags, FBase, FLinkCount, 0);
    for (const std::vector<uint8_t>& a : FAttributes) w.AddRaw(a);
    // The writer remembers an attribute that found no room, so this one check covers all the
    // AddRaw calls above.
    if (!w.Finish(FUsn, protect)) throw std::length_error("attributes do not fit the record");
    return r;
}

std::vector<uint8_t> TRecordBuilder::BuildFixedUp() const { return Assemble(false); }

std::vector<uint8_t> TRecordBuilder::Build() const { return Assemble(true); }

}  // namespace dorvale::test
