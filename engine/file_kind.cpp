/*
 * Tells what a target file is from its opening bytes and, if those settle nothing, from its end.
 * The tests run in a fixed order and the first match wins, so the dump trailer is looked for only
 * after the other formats are ruled out. A read error that leaves the question open gives
 * Unreadable.
 */
#include "file_kind.h"

#include <cstdint>
#include <cstring>

#include "dump_file.h"
#include "json_reader.h"
#include "ntfs_layout.h"
#include "platform/byte_source.h"
#include "snapshot_source.h"
#include "whole_read.h"

namespace dorvale {

namespace {

constexpr uint64_t kRawCopyRecordSize = 1024;

// "[1," with any white space between; a file of other major versions is one too, so that the
// import can say which version it has.
bool StartsLikeNcduExport(const uint8_t* bytes, size_t size) {
    size_t i = 0;
    while (i < size && IsJsonSpace(bytes[i])) ++i;
    if (i == size || bytes[i++] != '[') return false;
    while (i < size && IsJsonSpace(bytes[i])) ++i;
    return i < size && bytes[i] >= '0' && bytes[i] <= '9';
}

}  // namespace

TFileKind ClassifyFile(TByteSource& file, std::string& failure) {
    uint8_t sector[ntfs::boot::kSize] = {};
    const size_t got = ReadNaming(file, sector, sizeof sector, 0, failure);
    const bool whole = got == sizeof sector;
    // A short read without a message is just a small file, which may still be an export or a
    // snapshot.
    if (!whole && !failure.empty()) return TFileKind::Unreadable;
    if (whole && std::memcmp(sector + ntfs::boot::kOemId, "NTFS    ", ntfs::boot::kOemIdSize) == 0) return TFileKind::Volume;
    if (StartsLikeNcduExport(sector, got)) return TFileKind::NcduExport;
    if (StartsLikeSnapshot(sector, got)) return TFileKind::Snapshot;
    if (EndsWithDumpTrailer(file, failure)) return TFileKind::Dump;
    if (!failure.empty()) return TFileKind::Unreadable;
    const uint64_t size = file.Size();
    // A size of 3072 passes; 3000 does not.
    const bool rawCopy = whole && size >= kRawCopyRecordSize && size % kRawCopyRecordSize == 0 &&
                         std::memcmp(sector + ntfs::record::kSignature, "FILE", ntfs::record::kSignatureSize) == 0;
    return rawCopy ? TFileKind::Dump : TFileKind::Neither;
}

}  // namespace dorvale
