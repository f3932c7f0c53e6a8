/*
 * Folds UTF-16 names through one process-wide table of 65536 entries and compares them unit by
 * unit. ResetUpcaseTable and a successful LoadUpcaseTable also store the table as the default,
 * whereas SetUpcaseTableFromBytes changes only the active one, so UseDefaultUpcaseTable can undo
 * it. No lock guards the table, so replacing it must not overlap a comparison.
 */
#include "upcase.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <vector>

#include "le_bytes.h"

namespace dorvale {

uint16_t UpcaseTable[kUpcaseEntries];

namespace {

// The table the program started with, which a volume's own table replaces.
std::array<uint16_t, kUpcaseEntries> DefaultTable;

void KeepAsDefault() { std::copy(std::begin(UpcaseTable), std::end(UpcaseTable), DefaultTable.begin()); }

// Runs during static initialisation, so a–z fold even when LoadUpcaseTable is not called.
struct DefaultTableInit {
    DefaultTableInit() { ResetUpcaseTable(); }
} defaultTableInit;
}  // namespace

void ResetUpcaseTable() {
    for (size_t i = 0; i < kUpcaseEntries; ++i) UpcaseTable[i] = static_cast<uint16_t>(i);
    for (uint16_t c = 0x61; c <= 0x7A; ++c) UpcaseTable[c] = static_cast<uint16_t>(c - 0x20);
    KeepAsDefault();
}

void UseDefaultUpcaseTable() { std::copy(DefaultTable.begin(), DefaultTable.end(), std::begin(UpcaseTable)); }

void SetUpcaseTableFromBytes(const uint8_t* bytes, size_t size) {
    // An odd last byte is dropped and entries beyond the input keep their values: 5 bytes replace
    // entries 0 and 1.
    const size_t entries = size / 2 < kUpcaseEntries ? size / 2 : kUpcaseEntries;
    for (size_t i = 0; i < entries; ++i) UpcaseTable[i] = ReadU16(bytes + 2 * i);
}

void LoadUpcaseTable(const std::string& programDir) {
    ResetUpcaseTable();
    std::ifstream in(programDir + "/upcase.dat", std::ios::binary);
    if (!in) return;
    // The spare byte exposes a file that is too long: it yields 131073 bytes and fails the exact
    // count.
    std::vector<uint8_t> bytes(kUpcaseBytes + 1);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (static_cast<size_t>(in.gcount()) != kUpcaseBytes) return;
    SetUpcaseTableFromBytes(bytes.data(), kUpcaseBytes);
    KeepAsDefault();
}

int32_t CompareNames(const char16_t* a, const char16_t* b) {
    if (!a && !b) return 0;
    if (!a) return -1;
    if (!b) return 1;
    for (size_t i = 0;; ++i) {
        // With the built-in table "ab" against "ABC" matches twice, then gives 0 - 0x43 = -67, so
        // a prefix sorts first.
        const uint16_t x = UpcaseTable[static_cast<uint16_t>(a[i])];
        const uint16_t y = UpcaseTable[static_cast<uint16_t>(b[i])];
        if (x != y) return static_cast<int32_t>(x) - static_cast<int32_t>(y);
        if (a[i] == 0) return 0;
    }
}

bool SameName(const char16_t* a, const char16_t* b) {
    if (!a || !b) return a == b;
    for (size_t i = 0;; ++i) {
        if (a[i] != b[i]) return false;
        if (a[i] == 0) return true;
    }
}

}  // namespace dorvale
