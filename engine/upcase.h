// Process-wide upper-case table used to compare names as the volume does.
// Loaded once at start (LoadUpcaseTable); replaced only while no scan runs.
#pragma once
#include <cstdint>
#include <string>

namespace dorvale {

constexpr size_t kUpcaseEntries = 65536;
constexpr size_t kUpcaseBytes = kUpcaseEntries * 2;

extern uint16_t UpcaseTable[kUpcaseEntries];

// Fills the table, and the default kept for UseDefaultUpcaseTable, with the built-in a–z folding.
void ResetUpcaseTable();

// Uses "upcase.dat" in `programDir` when it is exactly 131072 bytes, else the built-in table;
// either becomes the default.
void LoadUpcaseTable(const std::string& programDir);

// Puts the default table back, for a volume whose own table cannot be read.
void UseDefaultUpcaseTable();

// Replaces the table with 131072 little-endian bytes read from a volume.
void SetUpcaseTableFromBytes(const uint8_t* bytes, size_t size);

// Case-folding comparison; absent names sort first.
int32_t CompareNames(const char16_t* a, const char16_t* b);

// Exact equality. Names of one file that differ only in case are separate links (POSIX
// names), so the checks that recognise a name met again use this, not CompareNames.
bool SameName(const char16_t* a, const char16_t* b);

}  // namespace dorvale
