// Tables built by hand for the comparison tests: folders and files with chosen names, sizes,
// times and identities, totalled and put into tree order as a scan leaves them.
#pragma once
#include <memory>
#include <string>

#include "file_table.h"
#include "scan_diff.h"

namespace dorvale::test {

struct TFileFacts {
    uint64_t Size = 0;
    uint64_t Identity = 0;
    double Modified = 46000;
    bool Link = false;  // a further name of a file whose allocation counts elsewhere
};

class TTableBuilder {
public:
    TTableBuilder();
    // `path` is "a/b"; its folders are made as needed (their identity is a hash of the path
    // unless given).
    TTableBuilder& Folder(const std::string& path, uint64_t identity = 0);
    TTableBuilder& File(const std::string& path, const TFileFacts& facts);
    // Totals and tree order; the table is read-only afterwards.
    const TFileTable& Done();

private:
    TMFT_RECORD* FolderAt(const std::string& path);
    TMFT_RECORD* Add(TMFT_RECORD* parent, const std::string& name, bool folder, uint64_t identity);

    std::unique_ptr<TFileTable> FTable = std::make_unique<TFileTable>();
    TMFT_RECORD* FRoot = nullptr;
    uint64_t FNext = 24;
};

// The entry whose after side (or, when removed, before side) has this path below the root.
const TDiffEntry* EntryAt(const TScanDiff& diff, const std::string& path);
std::string RelativePath(const TMFT_RECORD* r);

}  // namespace dorvale::test
