// What one folder or file of the plan looks like: names, times, attributes, sizes, streams.
// Drawn from the item's own seed, so it does not depend on the order records are written.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "name_maker.h"
#include "record_writer.h"
#include "volume_plan.h"

namespace dorvale::bench {

// The generator writes its records with the NTFS writer kit.
using namespace kit;

struct TNames {
    std::u16string Name;
    uint8_t Namespace = kNamespaceWin32;
    std::u16string ShortName;  // a separate DOS twin, or empty
    bool ShortFirst = false;   // the DOS attribute comes before the Win32 one
};

struct TNamedStream {
    std::u16string Name;
    uint64_t Size = 0;
    bool Resident = true;
};

struct TFolderShape {
    TNames Names;
    TTimes Times;
    uint32_t Attributes = 0;
};

struct TFileShape {
    TNames Names;
    std::u16string LinkName;  // the second name, when the item has a hard link
    TTimes Times;
    uint32_t Attributes = 0;
    uint64_t Size = 0;
    bool Resident = false;
    uint32_t Fragments = 1;
    bool Sparse = false;  // a hole in the middle of the data
    bool ObjectId = false;
    std::vector<TNamedStream> Streams;
};

TFolderShape MakeFolderShape(const TItem& item, uint64_t parentSeed);
TFileShape MakeFileShape(const TItem& item, uint64_t parentSeed);

}  // namespace dorvale::bench
