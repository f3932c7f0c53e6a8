// A picture as 32-bit pixels 0xFFRRGGBB, row by row: what the treemap paints into. The window
// wraps it in a QImage (Format_RGB32) without copying.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace dorvale {

// Windows colour values: 0x00BBGGRR, red in the low byte.
using TColorRef = uint32_t;
constexpr uint8_t RedOf(TColorRef c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GreenOf(TColorRef c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(TColorRef c) { return static_cast<uint8_t>(c >> 16); }
constexpr uint32_t PixelOf(uint8_t red, uint8_t green, uint8_t blue) {
    return 0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue;
}
constexpr uint32_t PixelOf(TColorRef c) { return PixelOf(RedOf(c), GreenOf(c), BlueOf(c)); }

struct TPixelBuffer {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    TPixelBuffer() = default;
    TPixelBuffer(int width, int height, uint32_t fill = PixelOf(0, 0, 0))
        : Width(width > 0 ? width : 0), Height(height > 0 ? height : 0),
          Pixels(static_cast<size_t>(Width) * static_cast<size_t>(Height), fill) {}
    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    uint32_t* Row(int y) { return Pixels.data() + static_cast<size_t>(y) * Width; }
    // Right and bottom exclusive, clipped to the picture.
    void FillRect(int left, int top, int right, int bottom, uint32_t pixel);
};

}  // namespace dorvale
