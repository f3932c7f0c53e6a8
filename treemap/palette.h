// The treemap's colours: the palette of the twelve largest file types, the grey for the rest,
// and the colour of a file name with its one-entry cache.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "ext_stats.h"
#include "pixel_buffer.h"

namespace dorvale {

using TPalette = std::array<TColorRef, kTopExtensions>;
// The defaults of "color0" .. "color11".
constexpr TPalette kDefaultPalette = {0x0C509B, 0x048E8B, 0x1F7516, 0xA5286D, 0x4D2687, 0xC6700F,
                                      0xFA5258, 0x961DA3, 0x0B0CB1, 0x1C694D, 0x7E9E0F, 0x153F61};
constexpr TColorRef kOtherFilesColour = 0x484848;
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
