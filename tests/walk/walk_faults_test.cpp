// System-call failures injected through the listing seam, folders that change while the walk
// runs, and the mapping of one listed entry.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <mutex>

#include "dir_calls.h"
#include "folder_walk_entry.h"
#include "walk_tree.h"

namespace dorvale::test {
namespace {

// Real calls, except for the failures a case asks for. Folders are told apart by name.
class TFaultyCalls : public TDirCalls {
public:
    std::map<std::string, int> OpenErrors;               // folder name -> errno
    std::map<std::string, std::pair<int, int>> FirstOpenErrors;  // folder name -> (opens that fail, errno)
    std::map<std::string, std::pair<int, int>> ReadErrors;  // folder name -> (read number, errno)
    std::map<std::string, int> StatErrors;               // entry name -> errno
    size_t ReadLimit = 0;                                // bytes per listing read; 0: as asked
    std::function<void(const std::string&)> BeforeOpen;

    // Failures are returned as negative errno values. BeforeOpen runs first and outside the lock,
    // so it can change the file system just before the real open without holding up other threads.
    // OpenErrors is filled in before the walk and read without the lock, while the countdown in
    // FirstOpenErrors changes during the walk and needs it.
    int OpenAt(int dirFd, const char* name, int flags) override {
        if (BeforeOpen) BeforeOpen(name);
        if (auto it = OpenErrors.find(name); it != OpenErrors.end()) return -it->second;
        std::lock_guard lock(FMutex);
        if (auto it = FirstOpenErrors.find(name); it != FirstOpenErrors.end() && it->second.first > 0) {
            --it->second.first;
            return -it->second.second;
        }
        const int fd = TDirCalls::OpenAt(dirFd, name, flags);
        // GetDents64 receives a descriptor and no name, so the name is stored here with a read
        // count of zero. The lock still covers the open, so no other thread sees the descriptor
        // unregistered.
        if (fd >= 0) FOpen[fd] = {name, 0};
        return fd;
    }
    long GetDents64(int fd, void* buffer, size_t size) override {
        {
            std::lock_guard lock(FMutex);
            auto& [name, reads] = FOpen[fd];
            // Reads are numbered from 0, so {1, EIO} lets the first read through and fails the
            // second. The count goes up only for folders listed in ReadErrors, because the
            // condition stops early for the others.
            if (auto it = ReadErrors.find(name); it != ReadErrors.end() && it->second.first == reads++)
                return -it->second.second;
        }
        // The real read happens after the lock is released, so listing threads do not wait for
        // each other's reads. ReadLimit can shrink the requested size but not enlarge it.
        return TDirCalls::GetDents64(fd, buffer, ReadLimit > 0 && ReadLimit < size ? ReadLimit : size);
    }
    int Statx(int dirFd, const char* name, int flags, unsigned mask, struct statx* out) override {
        // A call with AT_EMPTY_PATH asks about an open descriptor rather than a named entry, so it
        // goes through untouched and the fault hits only the lookup by name.
        if (auto it = StatErrors.find(name); it != StatErrors.end() && (flags & AT_EMPTY_PATH) == 0) return -it->second;
        return TDirCalls::Statx(dirFd, name, flags, mask, out);
    }
    void Close(int fd) override {
        {
            std::lock_guard lock(FMutex);
            // The entry is erased before the descriptor is closed. After the close another thread
            // could be given the same number and register it, and a late erase would then remove
            // that thread's entry.
            FOpen.erase(fd);
        }
        TDirCalls::Close(fd);
    }

private:
    std::mutex FMutex;
    std::map<int, std::pair<std::string, int>> FOpen;
};

void MakeFaultTree(const TTempTree& t) {
    for (const char* d : {"blocked", "broken", "big", "nostatdir", "fine"}) t.Dir(d);
    for (const char* f : {"blocked/a", "broken/a", "nostatdir/a", "fine/a", "ghost", "nostat"}) t.File(f, 5000);
    // A listing record for one of these names takes 48 or 56 bytes, so 300 of them need several
    // reads at a limit of 2048 bytes, and a limit of 200 passes three or four at a time.
    for (int i = 0; i < 300; ++i) t.File("big/entry-with-a-longish-name-" + std::to_string(i), 1);
}

TEST(WalkFaults, InjectedFailuresLoseOnlyWhatFailed) {
    TTempTree t;
    MakeFaultTree(t);
    // The table of an undisturbed walk, which the short-read runs at the end must reproduce
    // exactly.
    const std::string clean = TableText(*Walk(t.Path()));
    const struct {
        const char* What;
        std::function<void(TFaultyCalls&)> Arrange;
        std::function<void(const TNTFS_FILES&)> Check;
        bool Warned = false;  // "1 folder could not be read"
    } cases[] = {
        {"folder that refuses to open", [](TFaultyCalls& c) { c.OpenErrors["blocked"] = EACCES; },
         [](const TNTFS_FILES& s) {
             // The folder keeps its own row, which comes from its parent's listing; only its
             // contents are missing.
             ASSERT_NE(Find(s, "blocked"), nullptr);
             EXPECT_TRUE(ChildrenOf(s, Find(s, "blocked")).empty());
             EXPECT_NE(Find(s, "fine/a"), nullptr);
         },
         true},
        {"first read fails", [](TFaultyCalls& c) { c.ReadErrors["broken"] = {0, EIO}; },
         [](const TNTFS_FILES& s) { EXPECT_TRUE(ChildrenOf(s, Find(s, "broken")).empty()); }, true},
        {"a later read fails",
         [](TFaultyCalls& c) {
             c.ReadLimit = 2048;
             c.ReadErrors["big"] = {1, EIO};
         },
         [](const TNTFS_FILES& s) {
             // What the first read delivered must be kept: more than nothing, but fewer than the
             // 300 files created.
             const size_t listed = ChildrenOf(s, Find(s, "big")).size();
             EXPECT_GT(listed, 0u);
             EXPECT_LT(listed, 300u);
         },
         true},
        {"entry gone before it was stated", [](TFaultyCalls& c) { c.StatErrors["ghost"] = ENOENT; },
         [](const TNTFS_FILES& s) { EXPECT_EQ(Find(s, "ghost"), nullptr); }},
        {"entries that cannot be stated",
         [](TFaultyCalls& c) {
             c.StatErrors["nostat"] = EACCES;
             c.StatErrors["nostatdir"] = EIO;
         },
         [](const TNTFS_FILES& s) {
             ASSERT_NE(Find(s, "nostat"), nullptr);
             // The file holds 5000 bytes, but without a stat its size is unknown and stays 0.
             EXPECT_EQ(Find(s, "nostat")->FileSize, 0u);
             // The listing already gives the entry's type, so the folder is recognised and entered
             // although its stat failed.
             EXPECT_TRUE(Find(s, "nostatdir")->IsFolder());
             EXPECT_NE(Find(s, "nostatdir/a"), nullptr);
         }},
    };
    for (const auto& c : cases) {
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.What) + ", threads " + std::to_string(threads));
            // A new object for each run, because the faults and read counts of an earlier run
            // would otherwise carry over.
            TFaultyCalls calls;
            c.Arrange(calls);
            TWalkOptions options;
            options.Threads = threads;
            options.Calls = &calls;
            auto scan = Walk(t.Path(), options);
            EXPECT_FALSE(scan->WasError);
            c.Check(*scan);
            const std::vector<std::string> warned = {"1 folder could not be read"};
            EXPECT_EQ(scan->Warnings, c.Warned ? warned : std::vector<std::string>{});
        }
    }
    for (int threads : {1, 4}) {
        TFaultyCalls calls;
        calls.ReadLimit = 200;  // a few entries per read
        TWalkOptions options;
        options.Threads = threads;
        options.Calls = &calls;
        // A walk that took a short read for the end of a folder would lose most of big and differ
        // from the clean table.
        EXPECT_EQ(TableText(*Walk(t.Path(), options)), clean) << "short reads, threads " << threads;
    }
}

TEST(WalkFaults, FoldersRemovedOrReplacedWhileTheWalkRunsAreSkipped) {
    for (int threads : {1, 4}) {
        TTempTree t;
        MakeFaultTree(t);
        t.Dir("victim");
        t.File("victim/a", 1);
        t.Dir("swapped");
        TFaultyCalls calls;
        // The hook runs after the parent's listing has reported the folder and before the folder
        // is opened, which is the moment when a real change could slip in. The walk may call it
        // from a listing thread.
        calls.BeforeOpen = [&](const std::string& name) {
            if (name == "victim") RemoveTree(t.At("victim"));
            // rmdir succeeds only while swapped is still a folder, so the FIFO is made once even
            // if the open is tried again.
            if (name == "swapped" && ::rmdir(t.At("swapped").c_str()) == 0) ::mkfifo(t.At("swapped").c_str(), 0644);
        };
        TWalkOptions options;
        options.Threads = threads;
        options.Calls = &calls;
        auto scan = Walk(t.Path(), options);  // a FIFO opened for reading would block here
        EXPECT_FALSE(scan->WasError);
        for (const char* gone : {"victim", "swapped"}) {
            // The row already taken from the parent's listing remains, but it has no children.
            ASSERT_NE(Find(*scan, gone), nullptr) << gone;
            EXPECT_TRUE(ChildrenOf(*scan, Find(*scan, gone)).empty()) << gone;
        }
        EXPECT_NE(Find(*scan, "fine/a"), nullptr);
        EXPECT_TRUE(scan->Warnings.empty()) << "a folder that vanished lost nothing";
    }
}

// Out of descriptors: the walk waits for the listing threads and the descriptors it kept, and
// fails with the system's message when nothing is left to free; a folder is never skipped.
TEST(WalkFaults, RunningOutOfDescriptorsLosesNoFolder) {
    TTempTree t;
    MakeFaultTree(t);
    for (const char* d : {"a", "a/b", "a/b/c", "a/x"}) t.Dir(d);
    t.File("a/b/c/deep", 10);
    const std::string clean = TableText(*Walk(t.Path()));
    // A failed open is tried again only after something was freed. At c the single-threaded walk
    // still holds the descriptors of its ancestors, so it survives two failures. At fine it has
    // nothing to give up, so one failure ends the walk, although a second attempt would have
    // succeeded. With 1000 failures everything that can be freed runs out.
    const struct {
        const char* What;
        int Threads;
        const char* Folder;
        int Failures;
        int Error;
        bool Fails;
    } cases[] = {
        {"once, while listing threads hold some", 4, "fine", 1, EMFILE, false},
        {"system-wide, while listing threads hold some", 4, "fine", 1, ENFILE, false},
        {"once, with ancestors' descriptors kept", 1, "c", 1, EMFILE, false},
        {"twice, with ancestors' descriptors kept", 1, "c", 2, EMFILE, false},
        {"with nothing left to free", 1, "fine", 1, EMFILE, true},
        {"for good, with listing threads", 4, "c", 1000, EMFILE, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TFaultyCalls calls;
        calls.FirstOpenErrors[c.Folder] = {c.Failures, c.Error};
        TWalkOptions options;
        options.Threads = c.Threads;
        options.Calls = &calls;
        auto scan = Walk(t.Path(), options);
        // There must be no warning in either outcome: the walk delivers the complete table or
        // fails as a whole.
        EXPECT_TRUE(scan->Warnings.empty());
        if (c.Fails) {
            EXPECT_TRUE(scan->WasError);
            // This is the system's text for EMFILE; the ENFILE case recovers and so never reaches
            // this check.
            EXPECT_EQ(scan->ErrorMEssage, "The folder walk failed: Too many open files");
        } else {
            EXPECT_FALSE(scan->WasError) << scan->ErrorMEssage;
            EXPECT_EQ(TableText(*scan), clean);
        }
    }
}

TEST(WalkFaults, ListedEntryMapping) {
    constexpr uint64_t kDev = 7;
    // Builds a stated entry on the walk's own device with a single name, so each case changes only
    // the fields it is about.
    auto entry = [](const char* name, uint32_t mode) {
        TFolderEntry e;
        e.Name = name;
        e.Mode = mode;
        e.Stated = true;
        e.Device = kDev;
        e.LinkCount = 1;
        return e;
    };
    struct TCase {
        const char* What;
        TFolderEntry Entry;
        uint32_t Attrib;
        TEntryKind Kind;
        uint64_t Alloc;
    };
    std::vector<TCase> cases;
    TFolderEntry e = entry("f", S_IFREG | 0644);
    e.Size = 100;
    // Blocks are counted in units of 512 bytes: 8 * 512 = 4096 is kept, while 7 * 512 = 3584 falls
    // below 4096 and becomes 0.
    e.Blocks = 8;
    cases.push_back({"4096 allocated bytes stay", e, 0, TEntryKind::File, 4096});
    e.Blocks = 7;
    cases.push_back({"under 4096 counts none", e, 0, TEntryKind::File, 0});
    e = entry("ro", S_IFREG | 0444);
    cases.push_back({"no write bit: read-only", e, kAttrReadOnly, TEntryKind::File, 0});
    e = entry(".dot", S_IFREG | 0644);
    e.Compressed = true;
    cases.push_back({"dot name hidden, compressed", e, kAttrHidden | kAttrCompressed, TEntryKind::File, 0});
    e = entry("d", S_IFDIR | 0755);
    // The blocks are set so that the expected allocation of 0 shows they are ignored for folders.
    e.Blocks = 8;
    cases.push_back({"folder, entered, no sizes", e, kAttrDirectory, TEntryKind::FolderToEnter, 0});
    e.MountRoot = true;
    cases.push_back({"mount root", e, kAttrDirectory | kAttrReparsePoint, TEntryKind::Folder, 0});
    e = entry("other", S_IFDIR | 0755);
    // A different device number is enough to keep the walk out, even without the MountRoot flag.
    e.Device = kDev + 1;
    cases.push_back({"another device", e, kAttrDirectory | kAttrReparsePoint, TEntryKind::Folder, 0});
    e = entry("l", S_IFLNK | 0777);
    cases.push_back({"link", e, kAttrReparsePoint, TEntryKind::File, 0});
    // The link's target decides between File and Folder, yet a link to a folder is not entered.
    e.LinkToFolder = true;
    cases.push_back({"link to a folder", e, kAttrDirectory | kAttrReparsePoint, TEntryKind::Folder, 0});
    // This mode has no permission bits at all, and the missing write bit must not turn into
    // kAttrReadOnly.
    e = entry("unstated", S_IFDIR);
    e.Stated = false;
    cases.push_back({"not stated: type from the listing", e, kAttrDirectory, TEntryKind::FolderToEnter, 0});
    for (const TCase& c : cases) {
        // The buffer is new for each case, so its length is that of one name. The names are plain
        // ASCII, so UTF-16 units and bytes agree in number.
        std::vector<char16_t> names;
        const TListedEntry out = MakeListedEntry(c.Entry, kDev, {}, names);
        EXPECT_EQ(out.DOSAttrib, c.Attrib) << c.What;
        EXPECT_EQ(out.Kind, c.Kind) << c.What;
        EXPECT_EQ(out.AllocSize, c.Alloc) << c.What;
        EXPECT_EQ(std::u16string(names.begin(), names.end()).size(), c.Entry.Name.size()) << c.What;
    }
    TFolderEntry linked = entry("hard", S_IFREG | 0644);
    // A link count above one means that the same file is reachable under another name as well.
    linked.LinkCount = 2;
    std::vector<char16_t> names;
    EXPECT_TRUE(MakeListedEntry(linked, kDev, {}, names).HasOtherNames);
}

}  // namespace
}  // namespace dorvale::test
