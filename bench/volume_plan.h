// The shape of a generated volume before any byte is written: the folder tree, the files,
// which record each one got, and the churn a volume in use goes through (files deleted,
// their records reused by later files, so a child may sit below its folder in the MFT).
// PlanVolume is a pure function of its arguments.
#pragma once
#include <cstdint>
#include <vector>

namespace dorvale::bench {

constexpr uint32_t kNoItem = 0xFFFFFFFF;
constexpr uint32_t kRootRecord = 5;
// Records below this hold the system files and the standard folders (system_records.h).
constexpr uint32_t kFirstUserRecord = 42;
constexpr uint32_t kRootItem = 0;

enum class TItemKind : uint8_t { Folder, File };
enum class TExtensionKind : uint8_t { None, WholeData, SplitData };

struct TItem {
    uint64_t Seed = 0;
    uint32_t Parent = kNoItem;      // item of the folder holding the first name
    uint32_t LinkFolder = kNoItem;  // folder of a second name (a hard link)
    uint32_t Index = 0;             // position among its siblings
    uint32_t Record = 0;
    uint32_t Extension = 0;  // record holding part of the data, or 0
    uint32_t Children = 0;   // folders: entries below it
    uint16_t Seq = 0;
    uint16_t ExtensionSeq = 0;
    uint16_t Depth = 0;
    TItemKind Kind = TItemKind::File;
    TExtensionKind ExtensionKind = TExtensionKind::None;
    bool Live = true;
};

struct TSlot {
    uint32_t Item = kNoItem;  // last item that used the record; kNoItem: never used
    bool IsExtension = false;
};

struct TVolumePlan {
    std::vector<TItem> Items;  // Items[kRootItem] is the root folder (record 5)
    std::vector<TSlot> Slots;  // one per record
};

TVolumePlan PlanVolume(uint64_t records, uint64_t seed);

}  // namespace dorvale::bench
