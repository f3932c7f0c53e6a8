// The treemap's twelve type colours and the grey of all other files, as the settings store
// them: 0x00BBGGRR, red in the low byte. Convert with RgbOf before handing one to Qt.
#pragma once
#include <array>
#include <cstdint>

namespace dorvale {

struct TRgb {
    uint8_t Red = 0, Green = 0, Blue = 0;
    friend bool operator==(const TRgb&, const TRgb&) = default;
};

using TTypePalette = std::array<uint32_t, 12>;

constexpr TTypePalette kDefaultPalette = {
    0x0C509B, 0x048E8B, 0x1F7516, 0xA5286D, 0x4D2687, 0xC6700F,
    0xFA5258, 0x961DA3, 0x0B0CB1, 0x1C694D, 0x7E9E0F, 0x153F61,
};

// Files whose type is not among the twelve largest.
constexpr uint32_t kOtherTypesColour = 0x484848;

constexpr TRgb RgbOf(uint32_t colorRef) {
    return {static_cast<uint8_t>(colorRef & 0xFF), static_cast<uint8_t>((colorRef >> 8) & 0xFF),
            static_cast<uint8_t>((colorRef >> 16) & 0xFF)};
}

}  // namespace dorvale
