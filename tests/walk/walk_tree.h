// Helpers of the walk tests: real folder trees in a temporary folder, walks, record lookups.
// Single-threaded; the trees are removed without building long paths, so they may be deep.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ntfs_files.h"

namespace dorvale::test {

class TTempTree {
public:
    TTempTree();
    ~TTempTree();
    TTempTree(const TTempTree&) = delete;
    TTempTree& operator=(const TTempTree&) = delete;

    const std::string& Path() const { return FPath; }
    std::string At(const std::string& rel) const { return FPath + "/" + rel; }
    void Dir(const std::string& rel) const;
    void File(const std::string& rel, size_t size) const;
    void Symlink(const std::string& target, const std::string& rel) const;
    void HardLink(const std::string& existingRel, const std::string& rel) const;
    void Fifo(const std::string& rel) const;
    // Writes the file system's delayed allocations out, so that block counts stop changing.
    void Sync() const;

private:
    std::string FPath;
};

// Removes a tree of any depth, descriptor by descriptor.
void RemoveTree(const std::string& path);

// A finished walk of `root` (ProcessMFTRecords only; totals are not computed).
std::unique_ptr<TNTFS_FILES> Walk(const std::string& root, const TWalkOptions& options = {});

std::string NameBytes(const TMFT_RECORD* r);
std::vector<const TMFT_RECORD*> ChildrenOf(const TNTFS_FILES& scan, const TMFT_RECORD* parent);
const TMFT_RECORD* Child(const TNTFS_FILES& scan, const TMFT_RECORD* parent, std::string_view name);
const TMFT_RECORD* RootOf(const TNTFS_FILES& scan);
// The record at `rel` ("a/b/c") below the root, or null.
const TMFT_RECORD* Find(const TNTFS_FILES& scan, const std::string& rel);

// Every field the walk sets, one line per record in table order: equal texts mean equal tables.
std::string TableText(const TNTFS_FILES& scan);

}  // namespace dorvale::test
