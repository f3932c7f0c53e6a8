// Where the fields of NTFS's on-disk structures lie: byte offsets and fixed sizes only.
// The engine's parsers and the writer kit that builds test and benchmark volumes both name
// their fields from here; the fixture volumes made by mkntfs and ntfs-3g check the values.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dorvale {

// Attribute type codes.
constexpr uint32_t kAttrStandardInformation = 0x10;
constexpr uint32_t kAttrAttributeList = 0x20;
constexpr uint32_t kAttrFileName = 0x30;
constexpr uint32_t kAttrObjectId = 0x40;
constexpr uint32_t kAttrSecurityDescriptor = 0x50;
constexpr uint32_t kAttrVolumeName = 0x60;
constexpr uint32_t kAttrVolumeInformation = 0x70;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrIndexRoot = 0x90;
constexpr uint32_t kAttrIndexAllocation = 0xA0;
constexpr uint32_t kAttrBitmap = 0xB0;
// Ends the attributes of a record and the entries of an attribute list.
constexpr uint32_t kAttrEnd = 0xFFFFFFFF;

}  // namespace dorvale

namespace dorvale::ntfs {

// The FILE record header.
namespace record {
constexpr size_t kSignature = 0x00;  // "FILE"
constexpr size_t kSignatureSize = 4;
constexpr size_t kUsaOffset = 0x04;
constexpr size_t kUsaCount = 0x06;  // the update sequence number plus one word per stride
constexpr size_t kLogSequence = 0x08;
constexpr size_t kSequenceNumber = 0x10;
constexpr size_t kHardLinkCount = 0x12;
constexpr size_t kFirstAttribute = 0x14;
constexpr size_t kFlags = 0x16;
constexpr size_t kBytesInUse = 0x18;
constexpr size_t kBytesAllocated = 0x1C;
constexpr size_t kBaseReference = 0x20;
constexpr size_t kNextAttributeId = 0x28;
constexpr size_t kRecordNumber = 0x2C;  // only where the update sequence array starts at kHeaderSize
constexpr size_t kHeaderSize = 0x30;
// Update-sequence protection covers 512-byte strides whatever the sector size.
constexpr size_t kFixupStride = 512;
// The end marker's type word, padded to the attribute alignment.
constexpr size_t kEndMarkerSize = 8;
}  // namespace record

// The header every attribute starts with, at its position in the record.
namespace attribute {
constexpr size_t kType = 0x00;
constexpr size_t kLength = 0x04;
constexpr size_t kNonResident = 0x08;  // 1 = non-resident
constexpr size_t kNameLength = 0x09;   // characters; 0 = unnamed
constexpr size_t kNameOffset = 0x0A;
constexpr size_t kFlags = 0x0C;
constexpr size_t kId = 0x0E;
constexpr uint16_t kFlagSparse = 0x8000;
}  // namespace attribute

namespace resident {
constexpr size_t kValueLength = 0x10;
constexpr size_t kValueOffset = 0x14;
constexpr size_t kIndexed = 0x16;
constexpr size_t kHeaderSize = 0x18;
}  // namespace resident

namespace nonresident {
constexpr size_t kLowestVcn = 0x10;
constexpr size_t kHighestVcn = 0x18;
constexpr size_t kRunListOffset = 0x20;
constexpr size_t kAllocatedSize = 0x28;
constexpr size_t kRealSize = 0x30;  // the low 48 bits are the size
constexpr size_t kInitializedSize = 0x38;
constexpr size_t kCompressedSize = 0x40;  // only in compressed and sparse attributes
constexpr size_t kHeaderSize = 0x40;
constexpr size_t kCompressedHeaderSize = 0x48;
}  // namespace nonresident

// The value of $STANDARD_INFORMATION.
namespace std_info {
constexpr size_t kCreated = 0x00;
constexpr size_t kModified = 0x08;
constexpr size_t kMftChanged = 0x10;
constexpr size_t kAccessed = 0x18;
constexpr size_t kFileAttributes = 0x20;
constexpr size_t kSecurityId = 0x34;
// The oldest form's size: all a reader of the time and attributes may rely on.
constexpr size_t kMinSize = 0x24;
constexpr size_t kSize = 0x48;
}  // namespace std_info

// The value of $FILE_NAME.
namespace file_name {
constexpr size_t kParentReference = 0x00;
constexpr size_t kCreated = 0x08;  // the four times in $STANDARD_INFORMATION's order
constexpr size_t kAllocatedSize = 0x28;
constexpr size_t kRealSize = 0x30;
constexpr size_t kFlags = 0x38;
constexpr size_t kNameLength = 0x40;  // characters
constexpr size_t kNamespace = 0x41;
constexpr size_t kName = 0x42;  // UTF-16; also the value's size without the name
constexpr uint8_t kNamespacePosix = 0;
constexpr uint8_t kNamespaceWin32 = 1;
constexpr uint8_t kNamespaceDos = 2;
constexpr uint8_t kNamespaceWin32AndDos = 3;
}  // namespace file_name

// One entry of an $ATTRIBUTE_LIST value.
namespace list_entry {
constexpr size_t kType = 0x00;
constexpr size_t kLength = 0x04;
constexpr size_t kNameLength = 0x06;
constexpr size_t kNameOffset = 0x07;
constexpr size_t kLowestVcn = 0x08;
constexpr size_t kReference = 0x10;
constexpr size_t kId = 0x18;
constexpr size_t kName = 0x1A;
constexpr size_t kMinSize = 0x18;  // through the reference
}  // namespace list_entry

// The value of $INDEX_ROOT: its own header, then the node header, then the entries.
namespace index_root {
constexpr size_t kIndexedType = 0x00;
constexpr size_t kCollationRule = 0x04;
constexpr size_t kBlockSize = 0x08;
constexpr size_t kClustersPerBlock = 0x0C;
constexpr size_t kNode = 0x10;
constexpr size_t kHeaderSize = 0x20;  // through the node header: where the entries start
}  // namespace index_root

// The node header of an index root or index block; offsets from the node header.
namespace index_node {
constexpr size_t kEntriesOffset = 0x00;
constexpr size_t kIndexLength = 0x04;
constexpr size_t kAllocatedLength = 0x08;
constexpr size_t kFlags = 0x0C;  // 1: the index continues in index blocks
constexpr size_t kHeaderSize = 0x10;
}  // namespace index_node

namespace index_entry {
constexpr size_t kLength = 0x08;
constexpr size_t kFlags = 0x0C;  // 1: points at a subnode, 2: the last entry
constexpr size_t kHeaderSize = 0x10;
constexpr size_t kSubnodeSize = 8;  // the subnode's VCN, at the entry's end
}  // namespace index_entry

// The value of $VOLUME_INFORMATION.
namespace volume_info {
constexpr size_t kMajorVersion = 0x08;
constexpr size_t kMinorVersion = 0x09;
}  // namespace volume_info

// The NTFS boot sector.
namespace boot {
constexpr size_t kOemId = 0x03;  // "NTFS    "
constexpr size_t kOemIdSize = 8;
constexpr size_t kBytesPerSector = 0x0B;
constexpr size_t kSectorsPerCluster = 0x0D;  // above 0x80: 2 to the power of (256 - code)
constexpr size_t kTotalSectors = 0x28;
constexpr size_t kMftLcn = 0x30;
constexpr size_t kMftMirrorLcn = 0x38;
constexpr size_t kClustersPerRecord = 0x40;  // negative: 2 to the power of its magnitude, in bytes
constexpr size_t kClustersPerIndex = 0x44;
constexpr size_t kSerialNumber = 0x48;
constexpr size_t kEndSignature = 0x1FE;  // 0x55 0xAA
constexpr size_t kSize = 512;
}  // namespace boot

// The 96-byte volume geometry block that ends a dump.
namespace volume_data {
constexpr size_t kVolumeSerialNumber = 0;
constexpr size_t kNumberSectors = 8;
constexpr size_t kTotalClusters = 16;
constexpr size_t kFreeClusters = 24;
constexpr size_t kTotalReserved = 32;
constexpr size_t kBytesPerSector = 40;
constexpr size_t kBytesPerCluster = 44;
constexpr size_t kBytesPerFileRecordSegment = 48;
constexpr size_t kClustersPerFileRecordSegment = 52;
constexpr size_t kMftValidDataLength = 56;
constexpr size_t kMftStartLcn = 64;
constexpr size_t kMft2StartLcn = 72;
constexpr size_t kMftZoneStart = 80;
constexpr size_t kMftZoneEnd = 88;
constexpr size_t kSize = 96;
}  // namespace volume_data

// A dump: the $MFT data, then the marker and the geometry block.
namespace dump {
constexpr char kTrailerMarker[] = "VOLDATA";
constexpr size_t kMarkerSize = 7;  // no terminator on disk
constexpr size_t kTrailerSize = kMarkerSize + volume_data::kSize;
}  // namespace dump

}  // namespace dorvale::ntfs
