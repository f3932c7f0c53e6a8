/*
 * Turns runs given by absolute cluster into the bytes NTFS keeps in a non-resident attribute.
 * StoredRuns makes the offsets relative, then EncodeRunList packs each run as a header byte, its
 * length and its offset, low byte first. The cluster counts work on the run vectors and need no
 * encoding.
 */
#include "run_list.h"

namespace dorvale::kit {

namespace {

unsigned UnsignedBytes(uint64_t v) {
    // Starts at 1, so a zero length still takes a byte and no header byte can equal the 0x00
    // terminator.
    unsigned n = 1;
    while (n < 8 && (v >> (8 * n)) != 0) ++n;
    return n;
}

// Bytes needed to hold v as a two's-complement number.
unsigned SignedBytes(int64_t v) {
    // The top bit is the sign: 127 fits one byte, 128 takes two, -128 one.
    unsigned n = 1;
    while (n < 8 && (v < -(int64_t{1} << (8 * n - 1)) || v >= (int64_t{1} << (8 * n - 1)))) ++n;
    return n;
}

}  // namespace

std::vector<TRunSpec> StoredRuns(const std::vector<TRun>& runs) {
    std::vector<TRunSpec> stored;
    stored.reserve(runs.size());
    // Sparse runs leave this alone: clusters 100, sparse, 90 store 100, no offset, -10.
    int64_t previous = 0;
    for (const TRun& run : runs) {
        if (run.Sparse) {
            stored.push_back({run.Length, 0, true});
            continue;
        }
        stored.push_back({run.Length, static_cast<int64_t>(run.Lcn) - previous, false});
        previous = static_cast<int64_t>(run.Lcn);
    }
    return stored;
}

std::vector<uint8_t> EncodeRunList(const std::vector<TRunSpec>& runs) {
    std::vector<uint8_t> out;
    for (const TRunSpec& r : runs) {
        const unsigned L = UnsignedBytes(r.Length);
        const unsigned O = r.Sparse ? 0 : SignedBytes(r.Offset);
        // Length 16 at offset 4 becomes 11 10 04 (hex); a sparse run has a zero high nibble.
        out.push_back(static_cast<uint8_t>((O << 4) | L));
        for (unsigned i = 0; i < L; ++i) out.push_back(static_cast<uint8_t>(r.Length >> (8 * i)));
        const uint64_t raw = static_cast<uint64_t>(r.Offset);
        for (unsigned i = 0; i < O; ++i) out.push_back(static_cast<uint8_t>(raw >> (8 * i)));
    }
    out.push_back(0);
    return out;
}

std::vector<uint8_t> EncodeRunList(const std::vector<TRun>& runs) { return EncodeRunList(StoredRuns(runs)); }

uint64_t AllocatedClusters(const std::vector<TRun>& runs) {
    uint64_t n = 0;
    for (const TRun& run : runs) n += run.Sparse ? 0 : run.Length;
    return n;
}

uint64_t TotalClusters(const std::vector<TRun>& runs) {
    uint64_t n = 0;
    for (const TRun& run : runs) n += run.Length;
    return n;
}

uint64_t TotalClusters(const std::vector<TRunSpec>& runs) {
    uint64_t n = 0;
    for (const TRunSpec& run : runs) n += run.Length;
    return n;
}

}  // namespace dorvale::kit
