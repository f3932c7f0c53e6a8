// Decoding single records by hand on a scanner that has geometry but no records.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "scan_support.h"

namespace dorvale::test {

struct TDecoded {
    bool Ok = false;
    TMFT_RECORD Rec;
    std::vector<TMFT_RECORD> Links;
};

// Decodes a copy of `bytes` held in a buffer of exactly their size, so that the sanitizers
// see any read beyond the record.
inline TDecoded Decode(TNTFS_FILES& s, const std::vector<uint8_t>& bytes, uint64_t recno = 40,
                       bool storeRuns = false, bool reprocess = false, bool fixedUp = false) {
    TDecoded d;
    std::vector<uint8_t> exact(bytes);
    d.Ok = s.DecodeFileRecord(exact.data(), d.Rec, recno, d.Links, storeRuns, reprocess, fixedUp);
    return d;
}

// A folder, and a small file with resident data, named in `parent`.
inline TRecordBuilder Folder(uint64_t parent, std::u16string_view name) {
    TRecordBuilder b;
    b.Folder().StandardInfo(Ticks(2021, 1, 1)).FileName(Ref(parent), name);
    return b;
}

inline TRecordBuilder File(uint64_t parent, std::u16string_view name, uint32_t size = 10) {
    TRecordBuilder b;
    b.StandardInfo(Ticks(2021, 1, 2)).FileName(Ref(parent), name).ResidentData(size);
    return b;
}

inline std::string NameOf(const TMFT_RECORD& r) {
    return r.Filename ? Utf8(std::u16string(r.Filename, r.FilenameLen)) : std::string();
}

}  // namespace dorvale::test
