// libFuzzer target: one FILE record through the parsers, ParseRecord and DecodeFileRecord.
// Input: a mode byte (bit 0: R = 4096 instead of 1024; bits 1-3: storeRuns, reprocess,
// fixed up; bits 4-7: the record number offset), then the record's bytes (padded or cut to R).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dump_image.h"
#include "memory_source.h"
#include "mft_mapping.h"
#include "ntfs_files.h"
#include "parsed_record.h"
#include "record_parse.h"

using namespace dorvale;

namespace {

// Takes the record by value: the fixups change this copy, and the later steps still start from the
// raw input.
void ParseEveryAttribute(std::vector<uint8_t> record, uint32_t R) {
    if (!IsFileRecord(record.data(), R) || !ApplyFixups(record.data(), R)) return;
    ForEachAttribute(record.data(), R, [&](uint32_t type, const TAttributeView& attr) {
        if (attr.NonResident) {
            TRunSummary summary;
            std::vector<TDATA_RUN> runs;
            // The numbers probe the start of the runs, nearby records and a far one: record 1 <<
            // 20 with R = 1024 lies at byte 1 << 30, which is cluster 262144 of 4096 bytes. The
            // results are dropped, as only the lookups' behaviour is tested.
            if (ParseNonResidentData(attr, summary, &runs))
                for (uint64_t n : {0ull, 1ull, 15ull, 1ull << 20})
                    (void)RecordToVolumeOffset(runs, n, R, 4096), (void)ClusterToVolumeOffset(runs, n, 512);
            return true;
        }
        // The parsers below read ValueLength bytes from Value, so a value that does not fit is not
        // handed to them.
        if (!attr.ResidentValueFits) return true;
        TStandardInfo info;
        TFileNameView name;
        std::vector<TATTRIB_RECORD> list;
        if (type == kAttrStandardInformation) ParseStandardInformation(attr, info);
        if (type == kAttrAttributeList) ParseAttributeList(attr.Value, attr.ValueLength, list);
        if (type == kAttrFileName) ParseFileName(attr.Value, attr.ValueLength, name);
        return true;
    });
    (void)UnnamedDataInitializedSize(record.data(), R);
}

// What the entering step relies on: every attribute points inside what was parsed.
void CheckParsed(std::vector<uint8_t> record, uint32_t R, bool fixedUp) {
    TParsedRecord parsed;
    ParseRecord(record.data(), R, fixedUp, parsed);
    for (const TParsedAttribute& a : parsed.Attributes) {
        switch (a.Kind) {
            case TParsedKind::FileName:
                // The extra 1 is the terminating zero: a name at 10 with length 5 needs at least
                // 16 units, and unit 15 must be 0. Widening to size_t first keeps the sum from
                // wrapping in a narrower type.
                if (size_t{a.NameStart} + a.NameLength + 1 > parsed.Names.size() ||
                    parsed.Names[a.NameStart + a.NameLength] != 0)
                    std::abort();
                break;
            case TParsedKind::AttributeList:
                if (a.ListIndex >= parsed.AttributeLists.size()) std::abort();
                break;
            case TParsedKind::Data:
                // Testing the offset first keeps R - RecordOffset from going below zero. With R =
                // 1024 and offset 1000, a length up to 24 passes.
                if (a.NonResident && (a.RecordOffset >= R || a.Length > R - a.RecordOffset)) std::abort();
                break;
            case TParsedKind::StandardInformation:
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    const uint32_t R = (mode & 1) ? 4096 : 1024;
    // Exactly R bytes on the heap, so that any read beyond the record is reported.
    std::vector<uint8_t> record(R, 0);
    // An input of only the mode byte copies nothing and leaves a record of zeros.
    std::memcpy(record.data(), data + 1, std::min<size_t>(size - 1, R));
    ParseEveryAttribute(record, R);
    CheckParsed(record, R, mode & 8);

    std::string error;
    // The dump is built from a trailer alone, with a record size matching R. Since that input does
    // not depend on the fuzzer's bytes, failing to open it counts as a bug.
    auto s = TNTFS_FILES::CreateDump(
        std::make_unique<test::TMemorySource>(test::EncodeTrailer(test::DumpGeometry(R, 4096, 0))), "fuzz",
        error);
    if (!s) std::abort();
    TMFT_RECORD rec;
    std::vector<TMFT_RECORD> links;
    // Comes last because it gets the record itself, not a copy. Mode 0x2B, for example, means R =
    // 4096, runs stored, no reprocessing, already fixed up, and record number 24 + 2 = 26.
    const bool ok = s->DecodeFileRecord(record.data(), rec, 24 + (mode >> 4), links, mode & 2, mode & 4, mode & 8);
    if (ok) {
        if (rec.FilenameLen > 0 && rec.Filename[rec.FilenameLen] != 0) std::abort();
        // Each extra link must carry the flag and a non-empty name.
        for (const TMFT_RECORD& link : links)
            if (!link.DoNotCountFlag || link.FilenameLen == 0) std::abort();
        for (uint64_t n : {0ull, 10ull, 1000ull})
            (void)RecordToVolumeOffset(rec.DataRuns(), n, R, 4096);
    }
    return 0;
}
