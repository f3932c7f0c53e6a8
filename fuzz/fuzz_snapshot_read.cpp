// libFuzzer target: the input is a snapshot, read, totalled, sorted and listed as the
// command-line tool does, then kept again: what was read must keep as the same bytes.
// The first byte chooses what the rest is: 0 a snapshot file as it is; otherwise the
// description's length (u32 LE), the description and the columns uncompressed, which the
// target seals into their checksummed frames, so mutations reach the entries.
#include <zstd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "memory_source.h"
#include "ntfs_files.h"
#include "snapshot.h"
#include "snapshot_codec.h"
#include "snapshot_source.h"
#include "table_checks.h"

using namespace dorvale;

namespace {

bool AddFrame(std::string_view content, std::vector<uint8_t>& out) {
    std::vector<uint8_t> frame(ZSTD_compressBound(content.size()));
    ZSTD_CCtx* context = ZSTD_createCCtx();
    ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
    const size_t n = ZSTD_compress2(context, frame.data(), frame.size(), content.data(), content.size());
    ZSTD_freeCCtx(context);
    if (ZSTD_isError(n)) return false;
    out.insert(out.end(), frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(n));
    return true;
}

// The file the uncompressed parts make; false when they do not split into two.
bool Seal(std::string_view parts, std::vector<uint8_t>& file) {
    if (parts.size() < 4) return false;
    const uint32_t described = snapshot::GetU32(reinterpret_cast<const uint8_t*>(parts.data()));
    parts.remove_prefix(4);
    if (described > parts.size()) return false;
    file.assign(snapshot::kMagic, snapshot::kMagic + sizeof snapshot::kMagic);
    for (int i = 0; i < 4; ++i) file.push_back(static_cast<uint8_t>(snapshot::kFormatVersion >> (8 * i)));
    file.resize(snapshot::kHeadSize);
    if (!AddFrame(parts.substr(0, described), file)) return false;
    const size_t frameBytes = file.size() - snapshot::kHeadSize;
    for (int i = 0; i < 4; ++i) file[sizeof snapshot::kMagic + 4 + i] = static_cast<uint8_t>(frameBytes >> (8 * i));
    return AddFrame(parts.substr(described), file);
}

void Expect(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "snapshot check failed: %s\n", what);
    std::abort();
}

// A result read from a snapshot keeps as a snapshot that reads back to the same bytes.
void CheckKeptAgain(TNTFS_FILES& s) {
    TSnapshotInfo info;
    info.Target = "fuzz";
    info.Traits = s.Traits();
    std::string first, again, error;
    Expect(EncodeSnapshot(s.Table(), info, first, error), "a result read from a snapshot cannot be kept");
    TFileTable table;
    TSnapshotInfo read;
    Expect(DecodeSnapshot(first, table, read, error), "a kept result does not read back");
    Expect(EncodeSnapshot(table, info, again, error), "a result read back cannot be kept again");
    Expect(first == again, "a result read back keeps as other bytes");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> file;
    const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] == 0) file.assign(rest.begin(), rest.end());
    else if (!Seal(rest, file)) return 0;
    std::string error;
    auto source = OpenSnapshotSource(std::make_unique<test::TMemorySource>(std::move(file)), "fuzz.dvsnap", error);
    if (!source) return 0;
    auto s = TNTFS_FILES::FromSource(std::move(source));
    if (fuzz::ScanAndCheck(*s) == TScanOutcome::Complete) CheckKeptAgain(*s);
    return 0;
}
