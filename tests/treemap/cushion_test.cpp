// Cushion shading: exact pixels of flat cushions in byte-distinct colours, clipping, swatches,
// and the colour of a file name.
#include <gtest/gtest.h>

#include "cushion.h"
#include "file_colors.h"

namespace dorvale {
namespace {

struct TRgb {
    int R, G, B;
};

// Pixels hold red in bits 16 to 23, whereas a TColorRef holds it in the low byte: 0x0C509B is red
// 155, green 80, blue 12.
TRgb Rgb(uint32_t pixel) { return {int(pixel >> 16 & 0xFF), int(pixel >> 8 & 0xFF), int(pixel & 0xFF)}; }

TEST(Cushion, FlatCushionPixels) {
    // Grey alone cannot tell swapped bytes: the two palette colours can.
    const struct {
        // A flat cushion brightens each channel by about 1.45: red 155 becomes 225 and green 80
        // becomes 116. In 0xFA5258 the blue of 250 would pass the top of the range and stops at
        // 255.
        TColorRef Colour;
        TRgb Want;
    } cases[] = {{0x484848, {104, 104, 104}}, {0x0C509B, {225, 116, 17}}, {0xFA5258, {127, 119, 255}},
                 {0x000000, {0, 0, 0}}};
    for (const auto& c : cases) {
        TPixelBuffer b(6, 4);
        // The bounds are left, right, top, bottom with the ends left out, so {1, 5, 1, 3} covers x
        // 1 to 4 and y 1 to 2. The empty surface has no slope, which makes every covered pixel the
        // same.
        RenderCushion(b, {1, 5, 1, 3}, {}, c.Colour, DefaultLight());
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                const TRgb got = Rgb(b.At(x, y));
                const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 2;
                const TRgb want = inside ? c.Want : TRgb{0, 0, 0};
                EXPECT_EQ(got.R, want.R) << std::hex << c.Colour << " " << x << "," << y;
                EXPECT_EQ(got.G, want.G) << std::hex << c.Colour << " " << x << "," << y;
                EXPECT_EQ(got.B, want.B) << std::hex << c.Colour << " " << x << "," << y;
            }
    }
}

TEST(Cushion, ClipsToThePicture) {
    TPixelBuffer b(4, 4);
    // Within the picture this leaves rows 0 and 1, as the bottom bound 2 is excluded. Row 1 is
    // therefore lit and row 2 stays black.
    RenderCushion(b, {-100, 100, -3, 2}, {}, 0x484848, DefaultLight());
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Rgb(b.At(x, 1)).R, 104);
        EXPECT_EQ(Rgb(b.At(x, 2)).R, 0);
    }
    RenderCushion(b, {10, 20, 10, 20}, {}, 0x484848, DefaultLight());  // wholly outside
    RenderCushion(b, {3, 3, 0, 4}, {}, 0xFFFFFF, DefaultLight());      // empty range
    EXPECT_EQ(Rgb(b.At(3, 3)).R, 0);
}

TEST(Cushion, RidgedCushionIsLitTowardsTheLight) {
    TPixelBuffer b(40, 40);
    TCushionSurface s;
    AddRidge(0, 40, 0.18f, s.S1x, s.S2x);
    AddRidge(0, 40, 0.18f, s.S1y, s.S2y);
    RenderCushion(b, {0, 40, 0, 40}, s, 0x484848, DefaultLight());
    // The light comes from the top left.
    EXPECT_GT(Rgb(b.At(5, 5)).R, Rgb(b.At(34, 34)).R);
    // The ridge tops out at 20 on both axes, just where these two pixels meet. Both are almost
    // level, so they shade alike.
    EXPECT_EQ(Rgb(b.At(20, 20)).R, Rgb(b.At(19, 19)).R);
}

TEST(Cushion, SwatchShadesTheWholePicture) {
    TPixelBuffer b(20, 16);
    RenderSwatch(b, 0x0C509B);
    // The swatch is compared with a cushion built by hand: one ridge on each axis over the full
    // width and height.
    TPixelBuffer same(20, 16);
    TCushionSurface s;
    AddRidge(0, 20, 0.1638f, s.S1x, s.S2x);
    AddRidge(0, 16, 0.1638f, s.S1y, s.S2y);
    RenderCushion(same, {0, 20, 0, 16}, s, 0x0C509B, DefaultLight());
    EXPECT_EQ(b.Pixels, same.Pixels);
    EXPECT_GT(Rgb(b.At(2, 2)).R, Rgb(b.At(17, 13)).R);
    // There is nothing to compare for a picture without columns; the call just has to return.
    TPixelBuffer empty(0, 5);
    RenderSwatch(empty, 0x0C509B);
}

TEST(FileColors, RankOfTheExtensionPicksThePaletteColour) {
    TFileColors colours;
    std::array<std::u16string, kTopExtensions> top;
    // The star pads unused ranks. Extensions taken from names begin with a dot or are empty, so
    // none equals it.
    top.fill(u"*");
    top[0] = u".txt";
    top[1] = u"";
    top[2] = u".gz";
    colours.SetTop12(top);
    // The table covers letter case, the last dot deciding in archive.tar.gz, and a file named like
    // the padding, which has no dot and so gets the colour of the empty extension.
    const struct {
        const char16_t* Name;
        TColorRef Want;
    } cases[] = {{u"a.TXT", 0x0C509B},          {u"b.txt", 0x0C509B},
                 {u"c", 0x048E8B},              {u"archive.tar.gz", 0x1F7516},
                 {u"x.0123456789abcdefg", 0x048E8B},  // too long: the empty extension
                 {u"y.doc", kOtherFilesColour}, {u"z.gz", 0x1F7516},
                 {u"*", 0x048E8B}};
    for (const auto& c : cases) EXPECT_EQ(colours.ColorOf(c.Name), c.Want) << std::hex << c.Want;
}

TEST(FileColors, RebuildResetsTheCache) {
    TFileColors colours;
    std::array<std::u16string, kTopExtensions> top;
    top.fill(u"*");
    top[5] = u".jpg";
    colours.SetTop12(top);
    // This lookup matters for the next step: it gives the cache an answer for .jpg that the second
    // SetTop12 must discard.
    EXPECT_EQ(colours.ColorOf(u"p.jpg"), 0xC6700F);
    top[5] = u".png";
    colours.SetTop12(top);
    EXPECT_EQ(colours.ColorOf(u"p.jpg"), kOtherFilesColour);
    // Padding matches no file, also not one without an extension.
    EXPECT_EQ(colours.ColorOf(u"plain"), kOtherFilesColour);
}

}  // namespace
}  // namespace dorvale
