// What a file given as the target is: a volume image, an MFT dump, an ncdu export, a snapshot,
// or neither.
#pragma once
#include <string>

namespace dorvale {

class TByteSource;

enum class TFileKind { Volume, Dump, NcduExport, Snapshot, Neither, Unreadable };

// A volume image has an NTFS boot sector; a dump ends with the dump trailer or is a raw MFT
// copy (whole 1024-byte records, a FILE record first); an ncdu export is JSON text that opens
// an array with a number (its major version, which the import checks); a snapshot opens with
// its magic (snapshot_codec.h). Unreadable with the system's message
// in `failure` when the bytes that decide cannot be read.
TFileKind ClassifyFile(TByteSource& file, std::string& failure);

}  // namespace dorvale
