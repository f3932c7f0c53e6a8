/*
 * Builds the big in-memory table that several benchmarks share. Its names, sizes and times come
 * from loop counters rather than a random source, with Name turning the counters into letters.
 */
#include "bench_tables.h"

#include "table_builder.h"

namespace dorvale::bench {

// "prefix" followed by n in letters, plus the suffix.
std::u16string Name(const char* prefix, uint64_t n, const char* suffix) {
    std::u16string name;
    for (const char* p = prefix; *p; ++p) name.push_back(static_cast<char16_t>(*p));
    // The lowest digit comes first: 0 gives "a", 26 gives "ab". Testing n after the body is what
    // gives 0 its letter.
    do {
        name.push_back(static_cast<char16_t>(u'a' + n % 26));
        n /= 26;
    } while (n);
    for (const char* p = suffix; *p; ++p) name.push_back(static_cast<char16_t>(*p));
    return name;
}

// 100 folders of 10 subfolders of 1,000 files: 1,001,101 entries.
test::TTableBuilder& MillionTable() {
    static test::TTableBuilder* table = [] {
        auto* t = new test::TTableBuilder;
        uint64_t n = 0;
        for (int a = 0; a < 100; ++a) {
            TMFT_RECORD* top = t->Folder(t->Root(), Name("dir", a));
            for (int b = 0; b < 10; ++b) {
                TMFT_RECORD* sub = t->Folder(top, Name("sub", b));
                // n runs on across subfolders, so no two files share a size: n = 127 gives 1005713
                // % 1000003 = 5710.
                for (int c = 0; c < 1000; ++c, ++n)
                    t->File(sub, Name("file", c, ".dat"), (n * 7919) % 1000003,
                            test::kSummerNoon - static_cast<double>(n % 1000));
            }
        }
        t->Finish();
        return t;
    }();
    return *table;
}

}  // namespace dorvale::bench
