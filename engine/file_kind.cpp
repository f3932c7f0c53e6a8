#include "file_kind.h"

#include <cstdint>
#include <cstring>

#include "dump_file.h"
#include "ntfs_layout.h"
#include "platform/byte_source.h"
#include "whole_read.h"

namespace dorvale {

namespace {

constexpr uint64_t kRawCopyRecordSize = 1024;

}  // namespace

TFileKind ClassifyFile(TByteSource& file, std::string& failure) {
    uint8_t sector[ntfs::boot::kSize] = {};
    const bool whole = ReadWhole(file, sector, sizeof sector, 0, failure);
    if (!whole && !failure.empty()) return TFileKind::Unreadable;
    if (whole && std::memcmp(sector + ntfs::boot::kOemId, "NTFS    ", ntfs::boot::kOemIdSize) == 0) return TFileKind::Volume;
    if (EndsWithDumpTrailer(file, failure)) return TFileKind::Dump;
    if (!failure.empty()) return TFileKind::Unreadable;
    const uint64_t size = file.Size();
    const bool rawCopy = whole && size >= kRawCopyRecordSize && size % kRawCopyRecordSize == 0 &&
                         std::memcmp(sector + ntfs::record::kSignature, "FILE", ntfs::record::kSignatureSize) == 0;
    return rawCopy ? TFileKind::Dump : TFileKind::Neither;
}

}  // namespace dorvale
