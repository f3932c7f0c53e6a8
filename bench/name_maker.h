// Realistic file and folder names, and the DOS 8.3 twins Windows gives long names.
// Pure functions of the generator passed in.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "bench_random.h"

namespace dorvale::bench {

// What kind of content a folder holds; its files are named alike, as on a real disk.
enum class TFolderTheme : uint8_t { Photos, Documents, Source, Binaries, Music, Cache, Mixed };

TFolderTheme ThemeOf(uint64_t folderSeed);

// `index` is the entry's position among its siblings, so numbered names stay unique.
std::u16string MakeFileName(TRandom& rnd, TFolderTheme theme, uint32_t index, size_t maxChars);
// Unique among siblings: the word is picked by `index` from a start given by `parentSeed`.
std::u16string MakeFolderName(TRandom& rnd, uint32_t depth, uint32_t index, uint64_t parentSeed);

// Already a valid upper-case 8.3 name, so Windows stores it once in the Win32-and-DOS namespace.
bool IsShortName(std::u16string_view name);
// The generated 8.3 twin of a long name: "REPORT~2.DOC" for the first few siblings alike,
// then two letters, four hex digits of `hash` and "~1", as Windows does.
std::u16string MakeShortName(std::u16string_view name, uint32_t index, uint64_t hash);

}  // namespace dorvale::bench
