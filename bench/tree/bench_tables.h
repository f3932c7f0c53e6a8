// Large tables for the tree and window benchmarks, built once per process in memory.
#pragma once
#include <cstdint>
#include <string>

#include "table_builder.h"

namespace dorvale::bench {

// "prefix" followed by n in letters, plus the suffix.
std::u16string Name(const char* prefix, uint64_t n, const char* suffix = "");

// 100 folders of 10 subfolders of 1,000 files: 1,001,101 entries.
test::TTableBuilder& MillionTable();

}  // namespace dorvale::bench
