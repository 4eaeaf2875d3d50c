// Stretching, source rectangles and clipping of the DIB engine.
#include <gtest/gtest.h>

#include "tests/unit/dib_test_support.h"

namespace {

using namespace dibtest;

// Background of every test surface; any pixel the drawing must leave alone is expected to still
// hold it afterwards.
constexpr Pixel kFill = 0x00C0FFEE;

// The colour that marks picture pixel (x, y), counted from the top of the upright picture.
Pixel Marker(int x, int y) { return platform::PixelFromRgb(x, y, 0x77); }

// A 24-bit DIB whose every pixel is its own marker.
Dib MarkedDib(int width, int height, bool topDown = false) {
    // Starts from the recipe defaults (40-byte header, BI_RGB, no palette) and sets only size, row
    // order and depth.
    DibRecipe recipe;
    recipe.width = width;
    // A negative height marks top-down storage, where the first stored row is the top picture row.
    recipe.height = topDown ? -height : height;
    recipe.bitCount = 24;
    // Each stored row is padded to a multiple of 4 bytes, e.g. width 3 gives 9 pixel bytes rounded
    // up to 12.
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    recipe.bits.assign(static_cast<std::size_t>(rowBytes) * height, 0);
    for (int stored = 0; stored < height; ++stored) {
        // Maps the stored row to its upright picture row; bottom-up storage puts the bottom row
        // first, so with height 4 stored row 0 is picture row 3.
        const int y = topDown ? stored : height - 1 - stored;
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = recipe.bits.data() + stored * rowBytes + x * 3;
            const Pixel m = Marker(x, y);
            // The three bytes go blue, green, red, taking the low bytes of the 0x00RRGGBB pixel,
            // so the engine must read them back to the same marker.
            p[0] = static_cast<std::uint8_t>(m);
            p[1] = static_cast<std::uint8_t>(m >> 8);
            p[2] = static_cast<std::uint8_t>(m >> 16);
        }
    }
    return BuildDib(recipe);
}

// One nearest-neighbour scaling case; the expected vectors hold one entry per destination column
// and row.
struct StretchCase {
    const char* name;
    int sourceWidth, sourceHeight, destinationWidth, destinationHeight;
    std::vector<int> columns;  // source column under each destination column
    std::vector<int> rows;  // source picture row under each destination row
};

// Each expected entry is floor((d + 0.5) * source / destination): for "Half", d = 1 gives 1.5 * 4
// / 2 = 3; for "ZoomPointNine", d = 4 gives 4.5 * 10 / 9 = 5; for "ManyToOne", 0.5 * 7 = 3.5 picks
// column 3 and 0.5 * 5 = 2.5 picks row 2.
const StretchCase kStretchCases[] = {
    {"Identity", 3, 2, 3, 2, {0, 1, 2}, {0, 1}},
    {"Double", 3, 2, 6, 4, {0, 0, 1, 1, 2, 2}, {0, 0, 1, 1}},
    {"Half", 4, 2, 2, 1, {1, 3}, {1}},
    // The program's zoom 1.1 on a 10-pixel axis gives 11: the source pixel under each centre.
    {"ZoomOnePointOne", 10, 5, 11, 5, {0, 1, 2, 3, 4, 5, 5, 6, 7, 8, 9}, {0, 1, 2, 3, 4}},
    {"ZoomOnePointTwo", 5, 1, 6, 1, {0, 1, 2, 2, 3, 4}, {0}},
    {"ZoomPointNine", 10, 1, 9, 1, {0, 1, 2, 3, 5, 6, 7, 8, 9}, {0}},
    {"OneToMany", 1, 1, 4, 3, {0, 0, 0, 0}, {0, 0, 0}},
    {"ManyToOne", 7, 5, 1, 1, {3}, {2}},
};

class DibStretch : public testing::TestWithParam<StretchCase> {};

// The whole surface is checked, so both wrong mappings and spills outside the destination fail.
TEST_P(DibStretch, EachPixelTakesTheSourcePixelUnderItsCentre) {
    const StretchCase& c = GetParam();
    const Dib dib = MarkedDib(c.sourceWidth, c.sourceHeight);
    // The surface is two pixels larger and the destination starts at (1, 1), leaving a one-pixel
    // border of kFill on every side to catch writes past the destination edges.
    const Drawn drawn =
        DrawOnto(dib.bytes, dib.bitsOffset, c.destinationWidth + 2, c.destinationHeight + 2, kFill,
                 {1, 1, c.destinationWidth, c.destinationHeight}, {0, 0, c.sourceWidth, c.sourceHeight});
    ASSERT_TRUE(drawn.ok);
    for (int y = 0; y < c.destinationHeight + 2; ++y) {
        for (int x = 0; x < c.destinationWidth + 2; ++x) {
            // Surface pixel (x, y) inside the destination is destination pixel (x - 1, y - 1),
            // hence the minus one when looking up columns and rows.
            const bool inside = x >= 1 && y >= 1 && x <= c.destinationWidth && y <= c.destinationHeight;
            const Pixel expected = inside ? Marker(c.columns[x - 1], c.rows[y - 1]) : kFill;
            EXPECT_EQ(drawn.surface.At(x, y), expected) << "at (" << x << ", " << y << ")";
        }
    }
}

// The generator names each instance after its case so a failure reports which scaling broke.
INSTANTIATE_TEST_SUITE_P(Stretch, DibStretch, testing::ValuesIn(kStretchCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct EmptySizeCase {
    const char* name;
    Rect destination;
    Rect source;
};

// Every case must make RenderDib return false and leave the whole surface unchanged; a negative
// source height is rejected here because the DIB is bottom-up, unlike the top-down case further
// down.
const EmptySizeCase kEmptySizes[] = {
    {"ZeroByZero", {0, 0, 0, 0}, {0, 0, 4, 3}},
    {"ZeroWidth", {0, 0, 0, 3}, {0, 0, 4, 3}},
    {"ZeroHeight", {0, 0, 4, 0}, {0, 0, 4, 3}},
    // Eleven zoom-out steps from 1.0 make a negative destination.
    {"NegativeDestination", {0, 0, -47, -63}, {0, 0, 4, 3}},
    {"NegativeWidthOnly", {0, 0, -4, 3}, {0, 0, 4, 3}},
    {"ZeroSource", {0, 0, 4, 3}, {0, 0, 0, 3}},
    {"NegativeSourceOfBottomUp", {0, 0, 4, 3}, {0, 0, 4, -3}},
};

class DibEmptySize : public testing::TestWithParam<EmptySizeCase> {};

TEST_P(DibEmptySize, DrawsNothing) {
    const Dib dib = MarkedDib(4, 3);
    const auto& c = GetParam();
    const Drawn drawn = DrawOnto(dib.bytes, dib.bitsOffset, 8, 8, kFill, c.destination, c.source);
    // A false result means nothing was drawn, and the loop below checks that every surface pixel
    // still holds kFill.
    EXPECT_FALSE(drawn.ok);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(drawn.surface.At(x, y), kFill);
}

INSTANTIATE_TEST_SUITE_P(Stretch, DibEmptySize, testing::ValuesIn(kEmptySizes),
                         [](const auto& info) { return std::string(info.param.name); });

// The source rectangle is in the DIB's row order: a bottom-up DIB counts ySrc from its bottom row,
// a top-down one from its top row.
TEST(DibSourceRectangle, BottomUpCountsFromTheBottom) {
    // Bottom-up 3 x 4 picture: source y 0 is its bottom stored row, picture row 3, so the 2 x 1
    // source at (1, 0) yields markers (1, 3) and (2, 3).
    const Dib dib = MarkedDib(3, 4);
    const Drawn drawn = DrawOnto(dib.bytes, dib.bitsOffset, 2, 1, kFill, {0, 0, 2, 1}, {1, 0, 2, 1});
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.surface.At(0, 0), Marker(1, 3));
    EXPECT_EQ(drawn.surface.At(1, 0), Marker(2, 3));
}

TEST(DibSourceRectangle, TopDownCountsFromTheTop) {
    // Top-down, so source y 1 is picture row 1 and destination pixel (1, 1) takes source (2, 2).
    const Dib dib = MarkedDib(3, 4, true);
    const Drawn drawn = DrawOnto(dib.bytes, dib.bitsOffset, 2, 2, kFill, {0, 0, 2, 2}, {1, 1, 2, 2});
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.surface.At(0, 0), Marker(1, 1));
    EXPECT_EQ(drawn.surface.At(1, 1), Marker(2, 2));
}

// The program passes a top-down page's height as stored, negative; it is drawn upright at its
// real height.
TEST(DibSourceRectangle, TopDownWithStoredNegativeHeight) {
    const Dib dib = MarkedDib(2, 3, true);
    // Source height -3 on a top-down DIB is accepted and drawn unflipped, each pixel matching its
    // own upright marker.
    const Drawn drawn = DrawOnto(dib.bytes, dib.bitsOffset, 2, 3, kFill, {0, 0, 2, 3}, {0, 0, 2, -3});
    ASSERT_TRUE(drawn.ok);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(drawn.surface.At(x, y), Marker(x, y));
}

// Destination pixels whose source lies outside the image stay as they were.
TEST(DibSourceRectangle, PartlyOutsideTheImage) {
    const Dib dib = MarkedDib(2, 2);
    // Source columns 1 to 3 on a 2-wide picture: only column 1 exists, so destination column 0
    // gets the image and columns 1 and 2 keep kFill, while RenderDib still reports success.
    const Drawn drawn = DrawOnto(dib.bytes, dib.bitsOffset, 3, 2, kFill, {0, 0, 3, 2}, {1, 0, 3, 2});
    ASSERT_TRUE(drawn.ok);
    EXPECT_EQ(drawn.surface.At(0, 0), Marker(1, 0));
    EXPECT_EQ(drawn.surface.At(1, 1), kFill);
    EXPECT_EQ(drawn.surface.At(2, 0), kFill);
}

// The clip is a list of edge rectangles added into one Region; the destination is in x, y, width,
// height form.
struct ClipCase {
    const char* name;
    std::vector<RECT> clip;
    Rect destination;
};

// The cases cover a split clip, a clip that misses the destination, destinations hanging off
// either side of the 12 x 12 surface, and an empty clip that should draw nothing.
const ClipCase kClipCases[] = {
    {"TwoRectangles", {{1, 1, 4, 3}, {5, 6, 9, 9}}, {2, 2, 8, 8}},
    {"ClipOutsideDestination", {{0, 0, 2, 2}}, {4, 4, 4, 4}},
    {"DestinationOffTheSurface", {{0, 0, 12, 12}}, {-5, -3, 8, 8}},
    {"DestinationPastTheSurface", {{0, 0, 12, 12}}, {9, 10, 8, 8}},
    {"EmptyClip", {}, {0, 0, 8, 8}},
};

class DibClip : public testing::TestWithParam<ClipCase> {};

// Only pixels in the clip, the destination and the surface change; all of those get the image.
TEST_P(DibClip, TouchesOnlyClippedPixels) {
    const ClipCase& c = GetParam();
    Region clip;
    for (const RECT& r : c.clip) clip.Add(r);
    const Dib dib = MarkedDib(8, 8);
    // An 8 x 8 source into an 8 x 8 destination is unscaled, so destination offset (dx, dy) must
    // show Marker(dx, dy).
    const Drawn drawn = DrawOnto(dib.bytes, dib.bitsOffset, 12, 12, kFill, c.destination, {0, 0, 8, 8}, clip);
    // Success is expected even when clipping leaves no pixel to draw.
    EXPECT_TRUE(drawn.ok);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            const int dx = x - c.destination.x, dy = y - c.destination.y;
            // A pixel changes only when it lies inside the clip, inside the destination and,
            // through the loop bounds, on the surface.
            const bool drawnHere = clip.Contains(x, y) && dx >= 0 && dy >= 0 && dx < 8 && dy < 8;
            EXPECT_EQ(drawn.surface.At(x, y), drawnHere ? Marker(dx, dy) : kFill) << "at (" << x << ", " << y << ")";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Clip, DibClip, testing::ValuesIn(kClipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A page far larger than the window, drawn into a small clip at zoom 1.0 and zoomed in: the part
// under the clip comes out right.
TEST(DibClipLargePage, DrawsTheVisiblePartOfABigPage) {
    DibRecipe recipe;
    // A large 8-bit page, as wide as each of its rows in bytes since 7016 is a multiple of 4, so
    // the bits need no padding.
    recipe.width = 7016;
    recipe.height = 9921;
    recipe.bitCount = 8;
    recipe.palette.resize(256);
    // Red i and green 255 - i give each of the 256 indices its own colour, so a wrong index shows
    // up as a wrong pixel.
    for (int i = 0; i < 256; ++i) recipe.palette[static_cast<std::size_t>(i)] = platform::PixelFromRgb(i, 255 - i, 7);
    recipe.colorsUsed = 256;
    const std::size_t rowBytes = 7016;
    recipe.bits.resize(rowBytes * 9921);
    for (std::size_t stored = 0; stored < 9921; ++stored)
        for (std::size_t x = 0; x < 7016; ++x)
            recipe.bits[stored * rowBytes + x] = static_cast<std::uint8_t>((x + 3 * stored) & 0xFF);
    const Dib dib = BuildDib(recipe);
    // Turns a picture row back into its stored row, since the page is bottom-up, and gives the
    // index stored there.
    auto indexAt = [](int x, int pictureRow) { return (x + 3 * (9921 - 1 - pictureRow)) & 0xFF; };

    for (const int zoom : {1, 8}) {
        SCOPED_TRACE(zoom);
        // The destination starts at (-1000, -2000), so the 480 x 641 clip looks at a window inside
        // the page, scaled by zoom.
        const Drawn drawn =
            DrawOnto(dib.bytes, dib.bitsOffset, 480, 641, kFill, {-1000, -2000, 7016 * zoom, 9921 * zoom},
                     {0, 0, 7016, 9921}, Region(RECT{0, 0, 480, 641}));
        ASSERT_TRUE(drawn.ok);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{479, 640}, std::pair{123, 456}}) {
            // With whole-number zoom, floor((d + 0.5) / zoom) equals d / zoom, e.g. zoom 8 at
            // (479, 640) reads source (1479 / 8, 2640 / 8) = (184, 330).
            const int sx = (x + 1000) / zoom, sy = (y + 2000) / zoom;
            EXPECT_EQ(drawn.surface.At(x, y), recipe.palette[static_cast<std::size_t>(indexAt(sx, sy))]);
        }
    }
}

}  // namespace

namespace {

// A picture of `kinds` colours for every pixel layout: the index of picture pixel (x, y).
int IndexAt(int x, int y, int colours) { return (x * 3 + y * 5 + x * y) % colours; }

// The colour an index stands for: one each layout can hold exactly (5-bit channels widen to
// (v * 255 + 15) / 31, as the engine widens them).
Pixel LayoutColour(int index) {
    // Each channel is a 5-bit value widened to 8 bits; index 1 gives red 7, widened to (7 * 255 +
    // 15) / 31 = 58.
    const auto widen5 = [](int v) { return (v * 255 + 15) / 31; };
    // Because every channel starts as a 5-bit value, the 16-bit and 10-bit layouts below can store
    // each colour without loss: 58 narrows back to 5-bit 7 and to 10-bit 233, whose top 8 bits are
    // 58.
    return platform::PixelFromRgb(widen5((index * 7) & 31), widen5((index * 13 + 3) & 31),
                                  widen5((index * 5 + 11) & 31));
}

// One pixel layout under test; colours bounds the indices IndexAt produces so they fit the layout.
struct LayoutCase {
    const char* name;
    int bitCount;
    std::uint32_t compression;
    int colours;
};

// The same picture in `layout`, bottom-up, `width` x `height`.
Dib PictureIn(const LayoutCase& layout, int width, int height) {
    DibRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = static_cast<std::uint16_t>(layout.bitCount);
    recipe.compression = layout.compression;
    // Indexed layouts get a full palette where entry i is LayoutColour(i), so index i and the
    // twin's direct colour for i agree.
    if (layout.bitCount <= 8) {
        for (int i = 0; i < (1 << layout.bitCount); ++i) recipe.palette.push_back(LayoutColour(i));
    }
    // BuildDib writes these masks straight after the 40-byte header: 5-5-5 bits for 16-bit pixels,
    // 10-10-10 for 32-bit.
    if (layout.compression == BI_BITFIELDS)
        recipe.masks = layout.bitCount == 16 ? std::vector<std::uint32_t>{0x7C00, 0x03E0, 0x001F}
                                             : std::vector<std::uint32_t>{0x3FF00000, 0x000FFC00, 0x000003FF};
    const bool rle = layout.compression == BI_RLE8 || layout.compression == BI_RLE4;
    // Uncompressed rows are padded to 32 bits, e.g. width 37 at 4 bits gives (148 + 31) / 32 * 4 =
    // 20 bytes.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * layout.bitCount + 31) / 32 * 4;
    for (int stored = 0; stored < height; ++stored) {
        const int y = height - 1 - stored;
        if (rle) {
            // Absolute runs of up to 254 pixels, then the end of the line.
            for (int x = 0; x < width;) {
                const int run = std::min(254, width - x);
                // An absolute run needs a count of at least 3, since counts 0 to 2 after a zero
                // byte are escape codes, so one or two leftover pixels are written as encoded runs
                // of one pixel.
                if (run < 3) {
                    for (int i = 0; i < run; ++i) {
                        const int index = IndexAt(x + i, y, layout.colours);
                        // For RLE4 the colour byte carries the index in both nibbles, index * 17,
                        // e.g. 5 becomes 0x55.
                        recipe.bits.insert(recipe.bits.end(),
                                           {1, static_cast<std::uint8_t>(layout.bitCount == 4 ? index * 17 : index)});
                    }
                } else {
                    // A zero byte followed by the pixel count starts an absolute run.
                    recipe.bits.insert(recipe.bits.end(), {0, static_cast<std::uint8_t>(run)});
                    std::vector<std::uint8_t> bytes;
                    for (int i = 0; i < run; ++i) {
                        const auto index = static_cast<std::uint8_t>(IndexAt(x + i, y, layout.colours));
                        // RLE8 takes one byte per pixel; RLE4 packs two, the first pixel in the
                        // high nibble.
                        if (layout.bitCount == 8) bytes.push_back(index);
                        else if (i % 2 == 0) bytes.push_back(static_cast<std::uint8_t>(index << 4));
                        else bytes.back() |= index;
                    }
                    // An absolute run must end on a 16-bit boundary, so an odd byte count gets one
                    // zero pad byte.
                    if (bytes.size() % 2) bytes.push_back(0);
                    recipe.bits.insert(recipe.bits.end(), bytes.begin(), bytes.end());
                }
                x += run;
            }
            // Zero, zero ends the line; the raw-row code below is skipped for RLE.
            recipe.bits.insert(recipe.bits.end(), {0, 0});
            continue;
        }
        std::vector<std::uint8_t> row(rowBytes, 0);
        for (int x = 0; x < width; ++x) {
            const int index = IndexAt(x, y, layout.colours);
            const Pixel c = LayoutColour(index);
            const auto narrow5 = [](int v) { return static_cast<std::uint32_t>((v * 31 + 127) / 255); };
            const auto narrow10 = [](int v) { return static_cast<std::uint32_t>((v * 1023 + 127) / 255); };
            switch (layout.bitCount) {
                case 1:
                case 2:
                case 4:
                case 8: {
                    const int perByte = 8 / layout.bitCount;
                    // The leftmost pixel sits in the highest bits, e.g. 2 bits at x = 5 goes to
                    // byte 1 shifted left by 8 - 2 * 2 = 4.
                    row[static_cast<std::size_t>(x / perByte)] |=
                        static_cast<std::uint8_t>(index << (8 - layout.bitCount * (x % perByte + 1)));
                    break;
                }
                case 16: {
                    // 5-5-5 packing with red at bit 10, matching the masks and the 16-bit default
                    // layout.
                    const std::uint32_t v = narrow5(platform::PixelRed(c)) << 10 |
                        narrow5(platform::PixelGreen(c)) << 5 | narrow5(platform::PixelBlue(c));
                    // Pixels are stored little-endian, low byte first.
                    row[2 * x] = static_cast<std::uint8_t>(v);
                    row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
                    break;
                }
                case 24:
                    row[3 * x] = static_cast<std::uint8_t>(platform::PixelBlue(c));
                    row[3 * x + 1] = static_cast<std::uint8_t>(platform::PixelGreen(c));
                    row[3 * x + 2] = static_cast<std::uint8_t>(platform::PixelRed(c));
                    break;
                case 32: {
                    // The plain layout, or 10-bit channels whose top 8 bits are the colour.
                    const bool tenBit = layout.compression == BI_BITFIELDS;
                    // Plain 32-bit writes the 0x00RRGGBB pixel little-endian as blue, green, red,
                    // 0; the bitfield case packs 10-bit red, green, blue from bit 20 down.
                    const std::uint32_t v = tenBit ? narrow10(platform::PixelRed(c)) << 20 |
                            narrow10(platform::PixelGreen(c)) << 10 | narrow10(platform::PixelBlue(c))
                                                   : c;
                    for (int i = 0; i < 4; ++i)
                        row[4 * static_cast<std::size_t>(x) + i] = static_cast<std::uint8_t>(v >> (8 * i));
                    break;
                }
            }
        }
        recipe.bits.insert(recipe.bits.end(), row.begin(), row.end());
    }
    if (rle) {
        // Zero, one ends the bitmap, and the compressed size is recorded because it can't be
        // derived from the dimensions.
        recipe.bits.insert(recipe.bits.end(), {0, 1});
        recipe.sizeImage = static_cast<std::uint32_t>(recipe.bits.size());
    }
    return BuildDib(recipe);
}

const LayoutCase kLayouts[] = {
    {"OneBit", 1, BI_RGB, 2},
    {"TwoBit", 2, BI_RGB, 4},
    {"FourBit", 4, BI_RGB, 16},
    {"EightBit", 8, BI_RGB, 256},
    {"Rle8", 8, BI_RLE8, 256},
    {"Rle4", 4, BI_RLE4, 16},
    {"Masks555", 16, BI_BITFIELDS, 256},
    {"Plain16", 16, BI_RGB, 256},
    {"Plain32", 32, BI_RGB, 256},
    {"TenBitMasks", 32, BI_BITFIELDS, 256},
};

class DibEveryLayout : public testing::TestWithParam<LayoutCase> {};

// Every pixel layout, drawn shrunk, enlarged by odd factors, off the surface's edges and through a
// clip of two rectangles, comes out as the 24-bit picture of the same colours drawn the same way.
TEST_P(DibEveryLayout, StretchesAndClipsAsItsTwentyFourBitTwin) {
    const LayoutCase& layout = GetParam();
    // Odd dimensions leave packed rows ending part-way through a byte and give RLE4 odd-length
    // runs.
    constexpr int kWidth = 37, kHeight = 23;
    const Dib picture = PictureIn(layout, kWidth, kHeight);
    // The 24-bit twin uses the same colour count, so IndexAt and hence every pixel colour match.
    const Dib twin = PictureIn({"TwentyFour", 24, BI_RGB, layout.colours}, kWidth, kHeight);
    // The second rectangle runs past the 60 x 50 surface, so clipping against both the region and
    // the surface is exercised.
    Region twoRects(RECT{0, 0, 30, 17});
    twoRects.Add(RECT{33, 21, 60, 50});
    // Unscaled, slightly enlarged, shrunk, hanging off the top-left, mostly off the left, enlarged
    // exactly threefold, and one column narrower.
    const Rect destinations[] = {{0, 0, 37, 23},    {0, 0, 40, 25},  {3, 1, 14, 9}, {-5, -7, 59, 41},
                                 {-30, -9, 50, 30}, {2, 2, 111, 69}, {1, 0, 36, 23}};
    for (const Rect& destination : destinations) {
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << destination.x << "," << destination.y << " " << destination.width << "x"
                                            << destination.height << (clipped ? " clipped" : ""));
            const std::optional<Region> clip = clipped ? std::optional<Region>(twoRects) : std::nullopt;
            const Drawn a =
                DrawOnto(picture.bytes, picture.bitsOffset, 60, 50, kFill, destination, {0, 0, kWidth, kHeight}, clip);
            const Drawn b =
                DrawOnto(twin.bytes, twin.bitsOffset, 60, 50, kFill, destination, {0, 0, kWidth, kHeight}, clip);
            ASSERT_TRUE(a.ok);
            ASSERT_TRUE(b.ok);
            // Counting mismatches keeps a failure to one message instead of thousands.
            int differing = 0;
            for (int y = 0; y < 50; ++y)
                for (int x = 0; x < 60; ++x) differing += a.surface.At(x, y) != b.surface.At(x, y);
            EXPECT_EQ(differing, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DibEveryLayout, testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
