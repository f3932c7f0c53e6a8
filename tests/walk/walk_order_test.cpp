// Numbering, order, root record, root names and progress of the folder walk.
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "folder_path.h"
#include "names.h"
#include "walk_tree.h"

namespace dorvale::test {
namespace {

struct TExpected {
    uint64_t RecNo;
    uint64_t Parent;
    std::string Name;
};

// The order the walk must produce, computed independently with readdir: a folder's whole
// listing first, then its subfolders depth first in listing order.
void ReferenceWalk(int fd, uint64_t parent, uint64_t& next, std::vector<TExpected>& out) {
    DIR* dir = ::fdopendir(fd);
    ASSERT_NE(dir, nullptr);
    std::vector<std::pair<std::string, uint64_t>> subfolders;
    while (dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        out.push_back({next, parent, name});
        // The subfolder is remembered with its number and entered only after the listing is
        // complete. With five entries in the root, 24 to 28, the first subfolder's listing starts
        // at 29.
        if (e->d_type == DT_DIR) subfolders.emplace_back(name, next);
        ++next;
    }
    for (const auto& [name, recno] : subfolders) {
        // Subfolders are opened through the parent's stream, which therefore stays open until all
        // of them are done, at one descriptor per level.
        const int sub = ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(sub, 0);
        ReferenceWalk(sub, recno, next, out);
    }
    ::closedir(dir);
}

void MakeMixedTree(const TTempTree& t) {
    for (const char* d : {"a", "a/x", "a/x/deep", "a/y", "b", "c", "c/empty"}) t.Dir(d);
    for (const char* f : {"top1", "top2", "a/f1", "a/x/f2", "a/x/deep/f3", "a/y/f4", "b/f5", "c/f6"}) t.File(f, 10);
}

// Enough folders of every width, from empty to wider than one listing keeps for reuse, that
// the walk's listing buffers are handed round many times.
void MakeManyFoldersTree(const TTempTree& t) {
    for (int d = 0; d < 160; ++d) {
        const std::string dir = "d" + std::to_string(d);
        t.Dir(dir);
        // 37 and 150 share no factor, so folders 0 to 149 get each width from 0 to 149 once, in
        // scattered order: 0, 37, 74, 111, 148, 35. The last ten repeat the first ten widths.
        for (int f = 0; f < (d * 37) % 150; ++f) t.File(dir + "/f" + std::to_string(f), 1);
        if (d % 5 == 0) t.Dir(dir + "/sub");
    }
}

TEST(WalkOrder, NumbersEachListingBeforeEnteringSubfoldersDepthFirst) {
    for (const auto make : {MakeMixedTree, MakeManyFoldersTree}) {
        TTempTree t;
        make(t);
        std::vector<TExpected> expected;
        // Entries are numbered from 24 and the root is record 5, the parent given to the first
        // listing.
        uint64_t next = 24;
        ReferenceWalk(::open(t.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), 5, next, expected);

        for (int threads : {1, 4}) {
            TWalkOptions options;
            options.Threads = threads;
            auto scan = Walk(t.Path(), options);
            ASSERT_FALSE(scan->WasError) << scan->ErrorMEssage;
            const auto& list = scan->FileList();
            // The table has one record more than the reference, the root at position 0, so entry i
            // is compared with position i + 1. A wrong length must stop the test here, before the
            // loop indexes the list.
            ASSERT_EQ(list.size(), expected.size() + 1);
            for (size_t i = 0; i < expected.size(); ++i) {
                const TMFT_RECORD* r = list[i + 1];
                EXPECT_EQ(r->RecNo, expected[i].RecNo) << i;
                EXPECT_EQ(r->ParentRec, expected[i].Parent) << i;
                // The parent is held both as a number and as a pointer, and the two must agree.
                EXPECT_EQ(r->ParentMFTRec->RecNo, expected[i].Parent) << i;
                EXPECT_EQ(NameBytes(r), expected[i].Name) << i;
            }
            EXPECT_EQ(scan->SearchDirRec(5), 0);
        }
    }
}

TEST(WalkOrder, RootRecordIsNamedByTheAbsoluteFolder) {
    TTempTree t;
    t.File("f", 1);
    // The extra slashes and the "." must vanish from the root's name and from the paths built on
    // it.
    auto scan = Walk(t.Path() + "//./");
    const TMFT_RECORD* root = scan->FileList()[0];
    EXPECT_EQ(root->RecNo, 5u);
    EXPECT_EQ(root->ParentRec, 0u);
    EXPECT_EQ(root->ParentMFTRec, nullptr);
    EXPECT_EQ(root->FileRecFlags, kRecDirectory);
    // Attributes, size and time of the root stay zero although the folder on disk has a time of
    // its own.
    EXPECT_EQ(root->DOSAttrib, 0u);
    EXPECT_EQ(root->FileSize, 0u);
    EXPECT_EQ(root->ModifiedDate, 0.0);
    EXPECT_EQ(NameBytes(root), t.Path());
    EXPECT_EQ(Utf16ToBytes(scan->GetFullPath(scan->FileList()[1])), t.Path() + "/f");
}

TEST(WalkOrder, AbsoluteFolderPathNormalises) {
    // With a null buffer getcwd allocates the result itself, so it is copied and then freed.
    char* cwd = ::getcwd(nullptr, 0);
    const std::string here = cwd;
    std::free(cwd);
    // If the tests run in "/", adding another slash would make the expected path "//rel/dir".
    const std::string hereSlash = here == "/" ? "/" : here + "/";
    const struct {
        std::string Given, Expected;
    } cases[] = {
        {"/", "/"},
        {"///", "/"},
        {"/usr//lib/./", "/usr/lib"},
        {"rel/dir/", hereSlash + "rel/dir"},
        {".", here},
        {"", here},
        {"/usr/lib/../share", "/usr/share"},
    };
    for (const auto& c : cases) EXPECT_EQ(AbsoluteFolderPath(c.Given), c.Expected) << c.Given;
}

TEST(WalkOrder, ProgressSharesAddUpAndCountWhatWasMet) {
    TTempTree t;
    MakeMixedTree(t);
    auto scan = TNTFS_FILES::CreateSlow(t.Path());
    std::vector<std::array<int64_t, 3>> reports;
    scan->OnProgress = [&](int32_t percent, int64_t files, int64_t folders) {
        reports.push_back({percent, files, folders});
    };
    scan->ProcessMFTRecords(true);
    ASSERT_FALSE(reports.empty());
    // Percent, files and folders may stay equal from one report to the next but must not fall.
    for (size_t i = 1; i < reports.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_GE(reports[i][k], reports[i - 1][k]);
    EXPECT_EQ(reports.back()[0], 100);
    EXPECT_EQ(reports.back()[1], 8);
    // Four folders have no subfolders: a/x/deep, a/y, b and c/empty. With the seven finished
    // subfolders that makes the 11 reports expected below.
    EXPECT_EQ(reports.back()[2], 7);
    // Leaves report once themselves and every finished subfolder once more in its parent.
    EXPECT_EQ(reports.size(), 4u + 7u);
}

}  // namespace
}  // namespace dorvale::test
