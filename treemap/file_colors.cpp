#include "file_colors.h"

namespace dorvale {

void TFileColors::SetPalette(const TPalette& palette) {
    FPalette = palette;
    FLastExt = u"*";
    FLastResult = 0;
}

void TFileColors::SetTop12(const std::array<std::u16string, kTopExtensions>& top12) {
    FTop12 = top12;
    FLastExt = u"*";
    FLastResult = 0;
}

TColorRef TFileColors::ColorOfKey(std::u16string_view key) const {
    for (size_t i = 0; i < kTopExtensions; ++i)
        if (FTop12[i] == key) return FPalette[i];
    return kOtherFilesColour;
}

// Runs once for every leaf of a drawing, so the key is made without a string.
TColorRef TFileColors::ColorOf(std::u16string_view fileName) {
    char16_t buffer[kMaxExtensionKey];
    const std::u16string_view key = ExtensionKeyInto(fileName, buffer);
    if (key == FLastExt) return FLastResult;
    FLastResult = ColorOfKey(key);
    FLastExt = key;
    return FLastResult;
}

}  // namespace dorvale
