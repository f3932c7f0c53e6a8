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

// ExtensionKey's rule without a string per file: this runs once for every leaf of a drawing.
TColorRef TFileColors::ColorOf(std::u16string_view fileName) {
    char16_t buffer[kMaxExtensionKey];
    std::u16string_view key;
    const size_t dot = fileName.rfind(u'.');
    if (dot != std::u16string_view::npos && fileName.size() - dot <= kMaxExtensionKey) {
        const size_t length = fileName.size() - dot;
        for (size_t i = 0; i < length; ++i) {
            const char16_t c = fileName[dot + i];
            buffer[i] = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
        }
        key = std::u16string_view(buffer, length);
    }
    if (key == FLastExt) return FLastResult;
    FLastResult = ColorOfKey(key);
    FLastExt = key;
    return FLastResult;
}

}  // namespace dorvale
