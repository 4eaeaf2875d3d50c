// Broken and hostile DIB headers: each is refused quietly, reads nothing outside its block and
// leaves the target as it was.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <optional>
#include <variant>

#include "platform/drawdib/dib_format.h"
#include "tests/unit/dib_test_support.h"

namespace {

using namespace dibtest;
using platform::drawdib::DibError;

// Every surface starts in this colour, so any pixel a refused draw changes shows up.
constexpr Pixel kFill = 0x00FEDCBA;

// A well-formed 4 x 2 8-bit DIB, the starting point of every broken one.
DibRecipe GoodRecipe() {
    // Four 8-bit pixels fill a four-byte row exactly, so the bits hold two rows with no padding.
    // The second stored row, 1 0 1 0, is the top one, which StartingPointDraws checks.
    DibRecipe recipe;
    recipe.width = 4;
    recipe.height = 2;
    recipe.bitCount = 8;
    recipe.palette = {0xFF0000, 0x00FF00};
    recipe.colorsUsed = 2;
    recipe.bits = {0, 1, 0, 1, 1, 0, 1, 0};
    return recipe;
}

// Where a case is refused: by the header parser with the error it names, or, with a header that
// is sound (no error), by the check of the pixel bits against the block.
constexpr std::optional<DibError> kSoundHeader = std::nullopt;

// A case with kSoundHeader must pass the parser, leaving RenderDib's own checks to refuse it.
// breakBytes is optional and stays null when a case edits only the recipe.
struct HostileCase {
    const char* name;
    std::optional<DibError> headerError;
    std::function<void(DibRecipe&)> breakRecipe;
    std::function<void(Dib&)> breakBytes = nullptr;  // applied after building
};

// Writes v little-endian at offset. The cases use offset 0, the header's own size field. offset +
// 4 must lie within the bytes.
void Set32(Dib& dib, std::size_t offset, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dib.bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

const HostileCase kHostileCases[] = {
    {"ZeroWidth", DibError::BadDimensions, [](DibRecipe& s) { s.width = 0; }},
    {"NegativeWidth", DibError::BadDimensions, [](DibRecipe& s) { s.width = -4; }},
    {"ZeroHeight", DibError::BadDimensions, [](DibRecipe& s) { s.height = 0; }},
    {"MostNegativeHeight", DibError::BadDimensions, [](DibRecipe& s) { s.height = INT_MIN; }},
    {"HugeWidthAndHeight", kSoundHeader, [](DibRecipe& s) { s.width = s.height = INT_MAX; }},
    {"RowsOverflowSixtyFourBits", kSoundHeader,
     [](DibRecipe& s) {
         // Counted in bits, a row is 32 times INT_MAX, and that times INT_MAX rows passes 2^64.
         // The header fields themselves are still valid.
         s.width = INT_MAX;
         s.height = INT_MAX;
         s.bitCount = 32;
     }},
    {"HugeTopDown", kSoundHeader,
     [](DibRecipe& s) {
         // Six million million bytes of top-down rows against an eight-byte block.
         s.width = 3000000;
         s.height = -2000000;
     }},
    {"PlanesNotOne", DibError::BadPlanes, [](DibRecipe& s) { s.planes = 2; }},
    {"BitCountThree", DibError::UnsupportedBitCount, [](DibRecipe& s) { s.bitCount = 3; }},
    {"BitCountHuge", DibError::UnsupportedBitCount, [](DibRecipe& s) { s.bitCount = 30000; }},
    {"BitCountZero", DibError::UnsupportedBitCount, [](DibRecipe& s) { s.bitCount = 0; }},
    {"UnknownCompression", DibError::UnsupportedCompression, [](DibRecipe& s) { s.compression = 77; }},
    {"Jpeg", DibError::UnsupportedCompression,
     [](DibRecipe& s) {
         // JPEG and PNG headers carry bit count 0. The case expects the compression, not the bit
         // count, to be the reported error.
         s.compression = BI_JPEG;
         s.bitCount = 0;
     }},
    {"Png", DibError::UnsupportedCompression,
     [](DibRecipe& s) {
         s.compression = BI_PNG;
         s.bitCount = 0;
     }},
    {"AlphaBitFields", DibError::UnsupportedCompression,
     [](DibRecipe& s) {
         // Alpha bitfields are refused even with four well-formed masks.
         s.compression = BI_ALPHABITFIELDS;
         s.bitCount = 32;
         s.masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
     }},
    {"BitFieldsAtEightBits", DibError::UnsupportedBitCount,
     [](DibRecipe& s) {
         // Bitfields are tied to 16 and 32 bits, so 8-bit pixels are refused for their bit count.
         s.compression = BI_BITFIELDS;
         s.masks = {0xE0, 0x1C, 0x03};
     }},
    {"Rle8AtFourBits", DibError::UnsupportedBitCount,
     [](DibRecipe& s) {
         // Each RLE kind is tied to its own bit count, RLE8 to 8 and RLE4 to 4.
         s.compression = BI_RLE8;
         s.bitCount = 4;
     }},
    {"Rle4AtEightBits", DibError::UnsupportedBitCount, [](DibRecipe& s) { s.compression = BI_RLE4; }},
    {"TopDownRle", DibError::TopDownCompressed,
     [](DibRecipe& s) {
         // A compressed stream must be bottom-up, so a negative height is refused.
         s.compression = BI_RLE8;
         s.height = -2;
     }},
    {"ZeroMask", DibError::BadChannelMasks,
     [](DibRecipe& s) {
         s.bitCount = 16;
         s.compression = BI_BITFIELDS;
         s.masks = {0xF800, 0x07E0, 0};
         // Two rows of four 16-bit pixels take 16 bytes. The bits are therefore enough, and only
         // the masks are at fault.
         s.bits.resize(16);
     }},
    {"OverlappingMasks", DibError::BadChannelMasks,
     [](DibRecipe& s) {
         s.bitCount = 16;
         s.compression = BI_BITFIELDS;
         // Green's 0x0800 bit is also in red.
         s.masks = {0xF800, 0x0FE0, 0x1F};
         s.bits.resize(16);
     }},
    {"ScatteredMask", DibError::BadChannelMasks,
     [](DibRecipe& s) {
         s.bitCount = 16;
         s.compression = BI_BITFIELDS;
         // Red's set bits have a gap between 0x0001 and 0xF800.
         s.masks = {0xF801, 0x07E0, 0x1E};
         s.bits.resize(16);
     }},
    {"MaskWiderThanPixel", DibError::BadChannelMasks,
     [](DibRecipe& s) {
         s.bitCount = 16;
         s.compression = BI_BITFIELDS;
         // 0x1F0000 lies entirely above bit 15 of a 16-bit pixel.
         s.masks = {0x1F0000, 0x07E0, 0x1F};
         s.bits.resize(16);
     }},
    {"MasksMissing", DibError::HeaderOutsideBlock,
     [](DibRecipe& s) {
         // Nothing follows the 40-byte header, so the three mask words that BI_BITFIELDS needs
         // after it lie outside the block.
         s.bitCount = 16;
         s.compression = BI_BITFIELDS;
         s.palette.clear();
         s.colorsUsed = 0;
         s.bits.clear();
     }},
    {"RowsOneByteShort", kSoundHeader, [](DibRecipe& s) { s.bits.pop_back(); }},
    {"NoRowsAtAll", kSoundHeader, [](DibRecipe& s) { s.bits.clear(); }},
    {"HeaderSizeSixteen", DibError::UnknownHeaderSize, [](DibRecipe&) {}, [](Dib& d) { Set32(d, 0, 16); }},
    {"HeaderSizeZero", DibError::UnknownHeaderSize, [](DibRecipe&) {}, [](Dib& d) { Set32(d, 0, 0); }},
    {"HeaderSizePastTheBlock", DibError::HeaderOutsideBlock, [](DibRecipe&) {},
     [](Dib& d) { Set32(d, 0, 0xFFFFFFF0); }},
    {"HeaderCutShort", DibError::HeaderOutsideBlock, [](DibRecipe&) {},
     [](Dib& d) {
         // 30 bytes cannot hold a 40-byte header. The bits offset is kept inside the cut block so
         // only the header is at fault.
         d.bytes.resize(30);
         d.bitsOffset = 29;
     }},
    // A colour table that the block cannot hold: the bits pointer at the last byte leaves no
    // room for the 256 entries a zero count asks for.
    {"PaletteLargerThanTheBlock", DibError::PaletteOutsideBlock,
     [](DibRecipe& s) {
         s.palette.clear();
         s.colorsUsed = 0;
         s.bits = {0};
     }},
    {"CoreHeaderPaletteCut", DibError::PaletteOutsideBlock,
     [](DibRecipe& s) {
         // A 12-byte header has no colour count field, so 8-bit pixels need all 256 three-byte
         // entries, 768 bytes. The recipe carries 100 entries and four bits bytes.
         s.headerSize = 12;
         s.palette.resize(100);
         s.bits = {0, 0, 0, 0};
     }},
    {"BitsPointerPastTheBlock", kSoundHeader, [](DibRecipe&) {}, [](Dib& d) { d.bitsOffset = d.bytes.size(); }},
};

class DibHostileHeader : public testing::TestWithParam<HostileCase> {};

TEST_P(DibHostileHeader, DrawsNothing) {
    DibRecipe recipe = GoodRecipe();
    // The recipe is broken first, then built, then its bytes are edited. This lets the size-field
    // cases overwrite what BuildDib wrote.
    GetParam().breakRecipe(recipe);
    Dib dib = BuildDib(recipe);
    if (GetParam().breakBytes) GetParam().breakBytes(dib);

    // The block ends at an inaccessible page: a read past it ends the test run.
    const GuardedBytes memory(dib.bytes, GuardedBytes::Guard::AfterEnd);
    // The header is parsed from the block's own start, inside the guarded copy.
    const auto header = platform::drawdib::ParseDibHeader(memory.Data(), memory.Data().data());
    if (const std::optional<DibError> expected = GetParam().headerError) {
        ASSERT_TRUE(std::holds_alternative<DibError>(header)) << "the header parser accepted the header";
        EXPECT_EQ(static_cast<int>(std::get<DibError>(header)), static_cast<int>(*expected))
            << "refused for another reason than the case's own";
    } else {
        EXPECT_TRUE(std::holds_alternative<platform::drawdib::DibFormat>(header))
            << "the header parser refused a sound header: error " << static_cast<int>(std::get<DibError>(header));
    }
    // Clamping keeps the bits pointer at most one past the block, which is where
    // BitsPointerPastTheBlock puts it.
    const std::uint8_t* bits = memory.Data().data() + std::min(dib.bitsOffset, dib.bytes.size());
    // Each case is drawn three ways: at its own size, enlarged, and partly off the surface's
    // top-left.
    for (const Rect destination : {Rect{0, 0, 4, 2}, Rect{0, 0, 9, 5}, Rect{-1, -1, 2, 1}}) {
        Surface surface(8, 8, kFill);
        // The signed source height is passed as the recipe had it, and the clip covers the whole 8
        // x 8 surface.
        const bool drew = platform::drawdib::RenderDib(memory.Data(), memory.Data().data(), bits, 0, 0, recipe.width,
                                                       recipe.height, surface, Region(RECT{0, 0, 8, 8}), destination.x,
                                                       destination.y, destination.width, destination.height);
        // A refusal must return false and leave every pixel in the fill colour.
        EXPECT_FALSE(drew);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) ASSERT_EQ(surface.At(x, y), kFill) << "at (" << x << ", " << y << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(Hostile, DibHostileHeader, testing::ValuesIn(kHostileCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The starting point itself draws, so each case above fails for its own fault alone.
TEST(DibHostileHeader, StartingPointDraws) {
    const Dib dib = BuildDib(GoodRecipe());
    const GuardedBytes memory(dib.bytes, GuardedBytes::Guard::AfterEnd);
    Surface surface(4, 2, kFill);
    ASSERT_TRUE(platform::drawdib::RenderDib(memory.Data(), memory.Data().data(), memory.Data().data() + dib.bitsOffset,
                                             0, 0, 4, 2, surface, Region(RECT{0, 0, 4, 2}), 0, 0, 4, 2));
    // The top row's first index is 1, green; the bottom row's first is 0, red.
    EXPECT_EQ(surface.At(0, 0), 0x00FF00u);
    EXPECT_EQ(surface.At(0, 1), 0xFF0000u);
}

// Pointers outside the block are refused before anything is read through them.
TEST(DibHostileHeader, PointersOutsideTheBlock) {
    const Dib dib = BuildDib(GoodRecipe());
    const std::span<const std::uint8_t> block(dib.bytes);
    // This span ends exactly where the bits begin, so the bits pointer sits outside it.
    const std::span<const std::uint8_t> headerOnly = block.first(dib.bitsOffset);
    Surface surface(4, 2, kFill);
    const Region clip(RECT{0, 0, 4, 2});
    EXPECT_FALSE(platform::drawdib::RenderDib(headerOnly, block.data(), block.data() + dib.bitsOffset, 0, 0, 4, 2,
                                              surface, clip, 0, 0, 4, 2));
    // This span starts one byte after the header pointer, so the header lies outside it.
    EXPECT_FALSE(platform::drawdib::RenderDib(block.subspan(1), block.data(), block.data() + dib.bitsOffset, 0, 0, 4, 2,
                                              surface, clip, 0, 0, 4, 2));
    // An empty block holds neither pointer.
    EXPECT_FALSE(platform::drawdib::RenderDib({}, block.data(), block.data() + dib.bitsOffset, 0, 0, 4, 2, surface,
                                              clip, 0, 0, 4, 2));
    // None of the three calls may touch the surface.
    EXPECT_EQ(surface.At(0, 0), kFill);
}

}  // namespace
