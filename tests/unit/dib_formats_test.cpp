// Pixel formats of the DIB engine, each on a tiny hand-built image drawn at its own size.
#include <gtest/gtest.h>

#include <bit>

#include "tests/unit/dib_test_support.h"

namespace {

using namespace dibtest;

// Pixels are written as 0xRRGGBB with red in the top byte. The 32-bit default case confirms this:
// stored bytes 01 02 03 (blue, green, red) are expected as 0x030201.
constexpr Pixel kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF, kBlack = 0;

// The name becomes the test's suffix, so it may hold only letters, digits and underscores. The
// expected list must hold exactly width times |height| entries.
struct FormatCase {
    const char* name;
    DibRecipe recipe;
    std::vector<Pixel> expected;  // rows top to bottom as they appear
};

// The bits are the raw stored rows, each already padded by hand to a multiple of four bytes. Every
// other header field keeps its DibRecipe default.
DibRecipe Recipe(std::int32_t width, std::int32_t height, std::uint16_t bitCount, std::vector<std::uint8_t> bits) {
    DibRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = bitCount;
    recipe.bits = std::move(bits);
    return recipe;
}

// A zero count is replaced by the palette's size, for example {kBlack, kWhite} gives 2. A case
// that needs colorsUsed to stay 0 must therefore set it after this call.
DibRecipe WithPalette(DibRecipe recipe, std::vector<Pixel> palette, std::uint32_t colorsUsed = 0) {
    recipe.palette = std::move(palette);
    recipe.colorsUsed = colorsUsed ? colorsUsed : static_cast<std::uint32_t>(recipe.palette.size());
    return recipe;
}

// Switches the recipe to BI_BITFIELDS with masks in red, green, blue order, plus an optional
// fourth mask. The header size picks where the masks sit: 40 puts them after the header, while 52
// and 108 put them inside it.
DibRecipe WithMasks(DibRecipe recipe, std::vector<std::uint32_t> masks, std::uint32_t headerSize = 40) {
    recipe.compression = BI_BITFIELDS;
    recipe.masks = std::move(masks);
    recipe.headerSize = headerSize;
    return recipe;
}

// 12 selects the core header with three-byte colour entries, and 124 selects the largest header,
// after which the palette follows.
DibRecipe WithHeaderSize(DibRecipe recipe, std::uint32_t headerSize) {
    recipe.headerSize = headerSize;
    return recipe;
}

// Each case's bits are traced against its expected list. For example, OneBitBottomUp stores 101
// (white black white) first, which is the bottom row. It stores 010 second, the top row, so the
// expected list is B W B, then W B W.
std::vector<FormatCase> FormatCases() {
    std::vector<FormatCase> cases;
    // Bottom-up rows: the first stored row is the bottom one.
    cases.push_back({"OneBitBottomUp",
                     WithPalette(Recipe(3, 2, 1, {0b10100000, 0, 0, 0, 0b01000000, 0, 0, 0}), {kBlack, kWhite}),
                     {kBlack, kWhite, kBlack, kWhite, kBlack, kWhite}});
    // Two-bit indices are read from the high bits down: 00 01 10 11 become red, green, blue,
    // white.
    cases.push_back({"TwoBit",
                     WithPalette(Recipe(4, 1, 2, {0b00011011, 0, 0, 0}), {kRed, kGreen, kBlue, kWhite}),
                     {kRed, kGreen, kBlue, kWhite}});
    // The high nibble comes first: 0x21 gives index 2 (blue) then 1 (green). The third pixel is
    // the high nibble of 0x00, which is red.
    cases.push_back({"FourBitOddWidth",
                     WithPalette(Recipe(3, 1, 4, {0x21, 0x00, 0, 0}), {kRed, kGreen, kBlue}),
                     {kBlue, kGreen, kRed}});
    // Indices past the colour table draw black.
    cases.push_back({"EightBitIndexPastTable",
                     WithPalette(Recipe(3, 1, 8, {1, 7, 255, 0}), {kRed, kGreen}),
                     {kGreen, kBlack, kBlack}});
    // colorsUsed 0 means the full table; a larger count is cut to the full table.
    {
        // The count is overwritten after WithPalette, which would otherwise have filled in 2. The
        // bits 01 draw red then blue in both cases that follow.
        DibRecipe recipe = WithPalette(Recipe(2, 1, 1, {0b01000000, 0, 0, 0}), {kRed, kBlue});
        recipe.colorsUsed = 0;
        cases.push_back({"ColorsUsedZeroMeansFullTable", recipe, {kRed, kBlue}});
        recipe.colorsUsed = 1000;
        cases.push_back({"ColorsUsedBeyondFullTable", recipe, {kRed, kBlue}});
    }
    // The bits 10 select index 1 then 0, drawing green then red, from a table of three-byte
    // entries.
    cases.push_back({"CoreHeaderThreeByteEntries",
                     WithHeaderSize(WithPalette(Recipe(2, 1, 1, {0b10000000, 0, 0, 0}), {kRed, kGreen}), 12),
                     {kGreen, kRed}});
    // A negative height means the first stored row (index 0, red) is the top one. Each one-byte
    // row is padded to four bytes.
    cases.push_back({"TopDown", WithPalette(Recipe(1, -2, 8, {0, 0, 0, 0, 1, 0, 0, 0}), {kRed, kBlue}), {kRed, kBlue}});
    // A one-pixel 24-bit row still takes four bytes.
    cases.push_back(
        {"TwentyFourBitRowPadding", Recipe(1, 2, 24, {0x00, 0x00, 0xFF, 0xEE, 0xFF, 0x00, 0x00, 0xEE}), {kBlue, kRed}});
    // 5-5-5: white is 255, 5-bit 3 is 25; the spare top bit means nothing.
    cases.push_back({"SixteenBitDefault",
                     Recipe(3, 1, 16, {0xFF, 0x7F, 0xFF, 0xFF, 0x63, 0x0C, 0, 0}),
                     {kWhite, kWhite, platform::PixelFromRgb(25, 25, 25)}});
    // The 16-bit values are little-endian: bytes 00 F8 give 0xF800, which is all of the red mask.
    // Bytes E0 07 give 0x07E0, all of green.
    cases.push_back({"SixteenBit565",
                     WithMasks(Recipe(2, 1, 16, {0x00, 0xF8, 0xE0, 0x07}), {0xF800, 0x07E0, 0x001F}),
                     {kRed, kGreen}});
    // Two-bit channels scale by 85.
    cases.push_back({"SixteenBitNarrowChannels",
                     WithMasks(Recipe(1, 1, 16, {0b00011011, 0, 0, 0}), {0x30, 0x0C, 0x03}),
                     {platform::PixelFromRgb(85, 170, 255)}});
    // The default byte order is blue, green, red, then a spare byte, so 0xFF in the fourth byte
    // leaves the pixel at 0x030201.
    cases.push_back({"ThirtyTwoBitDefaultIgnoresSpareByte", Recipe(1, 1, 32, {0x01, 0x02, 0x03, 0xFF}), {0x030201}});
    // The stored word reads 0x44332211. Red takes its low byte 0x11, green its top byte 0x44, and
    // blue 0x33.
    cases.push_back({"ThirtyTwoBitUnusualOrder",
                     WithMasks(Recipe(1, 1, 32, {0x11, 0x22, 0x33, 0x44}), {0x000000FF, 0xFF000000, 0x00FF0000}),
                     {platform::PixelFromRgb(0x11, 0x44, 0x33)}});
    // Masks inside a 52-byte and a 108-byte header.
    cases.push_back({"MasksInV2Header",
                     WithMasks(Recipe(1, 1, 32, {0x11, 0x22, 0x33, 0x44}), {0x0000FF00, 0x00FF0000, 0xFF000000}, 52),
                     {platform::PixelFromRgb(0x22, 0x33, 0x44)}});
    // With red at 0x001F, the value 0x001F is full red. The fourth, zero mask is the alpha slot of
    // the larger header.
    cases.push_back(
        {"MasksInV4Header", WithMasks(Recipe(1, 1, 16, {0x1F, 0x00, 0, 0}), {0x001F, 0x07E0, 0xF800, 0}, 108), {kRed}});
    // The palette starts after the 124-byte header, and index 1 picks green.
    cases.push_back({"PaletteAfterV5Header",
                     WithHeaderSize(WithPalette(Recipe(1, 1, 8, {1, 0, 0, 0}), {kRed, kGreen}), 124),
                     {kGreen}});
    return cases;
}

class DibFormat : public testing::TestWithParam<FormatCase> {};

TEST_P(DibFormat, DrawsItsPixels) {
    const FormatCase& c = GetParam();
    // The surface and the comparison need the row count, which is the magnitude of a possibly
    // negative height.
    const int height = c.recipe.height < 0 ? -c.recipe.height : c.recipe.height;
    const Dib dib = BuildDib(c.recipe);
    // The target is prefilled with 0x123456, which no case expects, so a pixel the engine leaves
    // undrawn fails. The source rectangle carries the signed height.
    const Drawn drawn = DrawOnto(dib.bytes, dib.bitsOffset, c.recipe.width, height, 0x123456,
                                 {0, 0, c.recipe.width, height}, {0, 0, c.recipe.width, c.recipe.height});
    ASSERT_TRUE(drawn.ok);
    // This checks the table's own size first, so the row-major indexing below cannot run past the
    // expected list.
    ASSERT_EQ(c.expected.size(), static_cast<std::size_t>(c.recipe.width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < c.recipe.width; ++x) {
            EXPECT_EQ(drawn.surface.At(x, y), c.expected[static_cast<std::size_t>(y * c.recipe.width + x)])
                << "at (" << x << ", " << y << ")";
        }
    }
}

// Each case is named after its own name field.
INSTANTIATE_TEST_SUITE_P(Formats, DibFormat, testing::ValuesIn(FormatCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Every 16-bit value, in a 256 x 256 page, under the two layouts that take their own fast path
// and one that goes through the general tables: each channel must be its value scaled to 0..255
// and rounded to the nearest.
struct SixteenBitCase {
    const char* name;
    // BI_RGB sends the draw down the default layout. The three masks are then used only to compute
    // the expected colours.
    std::uint32_t compression;
    std::uint32_t red, green, blue;
};

class SixteenBitEveryValue : public testing::TestWithParam<SixteenBitCase> {};

// Widens one channel to 0..255 with rounding to nearest. For mask 0x7C00 the shift is 10 and the
// largest value is 31. A channel value of 3 then gives (1530 + 31) / 62 = 25. The mask must be
// nonzero.
int ScaledChannel(std::uint32_t value, std::uint32_t mask) {
    const int shift = std::countr_zero(mask);
    const std::uint32_t largest = mask >> shift;
    const std::uint32_t channel = (value & mask) >> shift;
    // Nearest of channel * 255 / largest; halves cannot occur for these widths.
    return static_cast<int>((2 * channel * 255 + largest) / (2 * largest));
}

TEST_P(SixteenBitEveryValue, WidensEachChannelRounded) {
    const SixteenBitCase& c = GetParam();
    // 256 pixels of two bytes make a 512-byte row, already a multiple of four. Pushing all 65536
    // values back to back therefore fills every row without padding.
    DibRecipe recipe = Recipe(256, 256, 16, {});
    for (std::uint32_t v = 0; v < 65536; ++v) {
        // Each value is stored little-endian, low byte first.
        recipe.bits.push_back(static_cast<std::uint8_t>(v & 0xFF));
        recipe.bits.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    // Only the masked layouts get a BI_BITFIELDS header. Default555 keeps the plain 16-bit header
    // so its own path is tested.
    if (c.compression == BI_BITFIELDS) recipe = WithMasks(recipe, {c.red, c.green, c.blue});
    const Dib dib = BuildDib(recipe);
    const Drawn drawn = DrawOnto(dib.bytes, dib.bitsOffset, 256, 256, 0x123456, {0, 0, 256, 256}, {0, 0, 256, 256});
    ASSERT_TRUE(drawn.ok);
    // Every wrong pixel is counted, but only the first five are reported, so a broken layout does
    // not flood the log.
    int wrong = 0;
    for (std::uint32_t v = 0; v < 65536; ++v) {
        // Stored bottom-up: value v sits in stored row v / 256, shown at 255 - v / 256.
        const int x = static_cast<int>(v % 256);
        // For example, value 0 is drawn at (0, 255) and value 65535 at (255, 0).
        const int y = 255 - static_cast<int>(v / 256);
        const Pixel expected =
            platform::PixelFromRgb(ScaledChannel(v, c.red), ScaledChannel(v, c.green), ScaledChannel(v, c.blue));
        // The counter only advances on a mismatch, because && stops at the comparison.
        if (drawn.surface.At(x, y) != expected && ++wrong <= 5) {
            ADD_FAILURE() << "value " << std::hex << v << ": drew " << drawn.surface.At(x, y) << ", expected "
                          << expected;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Default555 and Masks555 describe the same layout through two headers, so both must give the same
// colours.
INSTANTIATE_TEST_SUITE_P(Layouts, SixteenBitEveryValue,
                         testing::Values(SixteenBitCase{"Default555", BI_RGB, 0x7C00, 0x03E0, 0x001F},
                                         SixteenBitCase{"Masks555", BI_BITFIELDS, 0x7C00, 0x03E0, 0x001F},
                                         SixteenBitCase{"Masks565", BI_BITFIELDS, 0xF800, 0x07E0, 0x001F},
                                         SixteenBitCase{"Masks444", BI_BITFIELDS, 0x0F00, 0x00F0, 0x000F},
                                         SixteenBitCase{"Masks664", BI_BITFIELDS, 0xFC00, 0x03F0, 0x000F}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
