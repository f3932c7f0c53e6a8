// The colour of a file name in the treemap: the palette colour of its extension's rank among
// the twelve largest types (palette.h), else the grey, with a one-entry cache.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "ext_stats.h"
#include "palette.h"
#include "pixel_buffer.h"

namespace dorvale {

using TPalette = TTypePalette;
constexpr TColorRef kOtherFilesColour = kOtherTypesColour;
constexpr TColorRef kMapBackground = 0x404040;

class TFileColors {
public:
    explicit TFileColors(const TPalette& palette = kDefaultPalette) : FPalette(palette) { FTop12.fill(u"*"); }
    void SetPalette(const TPalette& palette);
    const TPalette& Palette() const { return FPalette; }
    // Takes the twelve ranked keys; call after every rebuild of the statistics.
    void SetTop12(const std::array<std::u16string, kTopExtensions>& top12);
    // The palette colour of the name's extension rank, else the grey.
    TColorRef ColorOf(std::u16string_view fileName);
    TColorRef ColorOfKey(std::u16string_view key) const;

private:
    TPalette FPalette;
    std::array<std::u16string, kTopExtensions> FTop12;
    // "*" is no extension's key, so the first lookup always compares.
    std::u16string FLastExt = u"*";
    TColorRef FLastResult = 0;
};

}  // namespace dorvale
