// Header parsing for the DIB drawing service: the 12-byte core header and the info header with
// all its later extensions (52, 56, 108 and 124 bytes, or any other size from 40 up, whose first
// 40 bytes read the same way).
#include <bit>

#include "platform/base/assert.h"
#include "platform/drawdib/dib_format.h"
#include "platform/drawdib/dib_reader.h"
#include "platform/gdi/wingdi.h"

namespace platform::drawdib {

namespace {

// The only header size below 40 that is accepted.
constexpr std::uint32_t kCoreHeaderSize = 12;
constexpr std::uint32_t kInfoHeaderSize = 40;
// Headers of 52 bytes or more hold the red, green and blue masks at bytes 40 to 51; a 40-byte
// header with BI_BITFIELDS has them right after it, ahead of the colour table.
constexpr std::uint32_t kMasksInHeaderSize = 52;  // from here on the masks are header fields

// Little-endian fields of a header whose bytes were checked once, as a whole: the field's place
// is checked against the header's size when this file compiles.
template <std::size_t At, std::size_t N>
std::uint16_t U16At(std::span<const std::uint8_t, N> header) {
    // For example, U32At<32> on the 40-byte span compiles because 36 <= 40, while U16At<12> on the
    // 12-byte core span would fail to compile.
    static_assert(At + 2 <= N);
    return static_cast<std::uint16_t>(header[At] | (header[At + 1] << 8));
}

template <std::size_t At, std::size_t N>
std::uint32_t U32At(std::span<const std::uint8_t, N> header) {
    static_assert(At + 4 <= N);
    return static_cast<std::uint32_t>(header[At]) | (static_cast<std::uint32_t>(header[At + 1]) << 8) |
        (static_cast<std::uint32_t>(header[At + 2]) << 16) | (static_cast<std::uint32_t>(header[At + 3]) << 24);
}

// BITMAPCOREHEADER.
struct CoreHeader {
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
};

// After the 4-byte size field, the core header holds four unsigned 16-bit fields at bytes 4, 6, 8
// and 10, so its width and height can never be negative.
CoreHeader ReadCoreHeader(std::span<const std::uint8_t, kCoreHeaderSize> bytes) {
    return CoreHeader{U16At<4>(bytes), U16At<6>(bytes), U16At<8>(bytes), U16At<10>(bytes)};
}

// The first 40 bytes of BITMAPINFOHEADER and of every later header.
struct InfoHeader {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint16_t planes = 0;
    std::uint16_t bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint32_t colorsUsed = 0;
};

InfoHeader ReadInfoHeader(std::span<const std::uint8_t, kInfoHeaderSize> bytes) {
    // Width and height are reinterpreted as signed, since a negative height marks a top-down DIB;
    // the resolution fields at bytes 24 to 31 and the important-colour count at byte 36 are not
    // read.
    return InfoHeader{static_cast<std::int32_t>(U32At<4>(bytes)),
                      static_cast<std::int32_t>(U32At<8>(bytes)),
                      U16At<12>(bytes),
                      U16At<14>(bytes),
                      U32At<16>(bytes),
                      U32At<20>(bytes),
                      U32At<32>(bytes)};
}

// Uncompressed rows are padded to whole 32-bit words.
std::uint64_t RowBytes(const DibFormat& format) {
    // The 64-bit product cannot overflow: a 3-pixel 24-bit row is (72 + 31) / 32 * 4 = 12 bytes,
    // and a 5-pixel 1-bit row is (5 + 31) / 32 * 4 = 4.
    return (static_cast<std::uint64_t>(format.width) * static_cast<std::uint64_t>(format.bitCount) + 31) / 32 * 4;
}

bool IsIndexedBitCount(int bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

std::optional<ChannelMask> MakeChannelMask(std::uint32_t mask) {
    if (mask == 0) return std::nullopt;
    ChannelMask channel;
    channel.mask = mask;
    channel.shift = std::countr_zero(mask);
    channel.bits = std::popcount(mask);
    // Scattered bits have no meaning as one channel value.
    if ((mask >> channel.shift) != (channel.bits == 32 ? 0xFFFFFFFFu : (1u << channel.bits) - 1)) return std::nullopt;
    return channel;
}

std::optional<DibError> SetMasks(DibFormat& format, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    // 32 is special-cased because 1u << 32 is undefined; for 16 bits, the pixel bits are 0xFFFF.
    const std::uint32_t pixelBits = format.bitCount == 32 ? 0xFFFFFFFFu : (1u << format.bitCount) - 1;
    // Channels may not share a bit: red 0xFF00 with green 0x0FF0 is rejected.
    if ((red & green) || (red & blue) || (green & blue)) return DibError::BadChannelMasks;
    // A mask reaching past the pixel's width is rejected, for example bit 16 of a 16-bit pixel.
    if ((red | green | blue) & ~pixelBits) return DibError::BadChannelMasks;
    auto r = MakeChannelMask(red);
    auto g = MakeChannelMask(green);
    auto b = MakeChannelMask(blue);
    if (!r || !g || !b) return DibError::BadChannelMasks;
    format.masks = {*r, *g, *b};
    // Only 8-8-8 for 32 bits and 5-5-5 for 16 bits count as default, so a 5-6-5 mask leaves the
    // flag false.
    format.defaultMasks = format.bitCount == 32 ? (red == 0xFF0000 && green == 0xFF00 && blue == 0xFF)
                                                : (red == 0x7C00 && green == 0x03E0 && blue == 0x001F);
    return std::nullopt;
}

// Reads `count` colour table entries of `entrySize` bytes (blue, green, red[, unused]).
std::optional<DibError> ReadPalette(DibFormat& format, const ByteReader& reader, std::uint64_t offset,
                                    std::uint32_t count, int entrySize) {
    // The slice spans the whole table, computed in 64 bits, so a table running past the block
    // fails before any entry is read.
    const auto table = reader.Slice(offset, static_cast<std::uint64_t>(count) * entrySize);
    if (!table) return DibError::PaletteOutsideBlock;
    // Callers pass at most 1 << 8 = 256 entries: the core header's full table, or the info
    // header's count clamped to the full table.
    KOMALORE_ASSERT(count <= format.palette.size());
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = static_cast<std::size_t>(i) * static_cast<std::size_t>(entrySize);
        // Entries store blue, green, red, hence bytes 2, 1 and 0 of each entry.
        format.palette[i] = PixelFromRgb((*table)[entry + 2], (*table)[entry + 1], (*table)[entry]);
    }
    format.paletteCount = static_cast<int>(count);
    return std::nullopt;
}

DibHeaderResult ParseCoreHeader(const ByteReader& reader, const CoreHeader& header) {
    DibFormat format;
    format.headerSize = kCoreHeaderSize;
    format.width = header.width;
    // The core header has no sign trick: its rows are always bottom-up, so topDown stays false.
    format.height = header.height;
    if (header.planes != 1) return DibError::BadPlanes;
    format.bitCount = header.bitCount;
    if (format.width == 0 || format.height == 0) return DibError::BadDimensions;

    if (IsIndexedBitCount(format.bitCount)) {
        format.layout = DibLayout::Indexed;
        // The core header has no used-colours field, so the table is always full: an 8-bit core
        // DIB has 256 three-byte entries and its bits start at 12 + 768 = 780.
        const std::uint32_t count = 1u << format.bitCount;
        if (auto error = ReadPalette(format, reader, kCoreHeaderSize, count, 3)) return *error;
        format.packedBitsOffset = kCoreHeaderSize + static_cast<std::uint64_t>(count) * 3;
    } else if (format.bitCount == 24) {
        format.layout = DibLayout::Rgb24;
        // A 24-bit core DIB has no colour table; its bits follow the header directly.
        format.packedBitsOffset = kCoreHeaderSize;
    } else {
        return DibError::UnsupportedBitCount;
    }
    format.rowBytes = RowBytes(format);
    return format;
}

DibHeaderResult ParseInfoHeader(const ByteReader& reader, std::uint32_t headerSize, const InfoHeader& header) {
    DibFormat format;
    format.headerSize = headerSize;
    format.width = header.width;
    const std::int32_t storedHeight = header.height;
    if (header.planes != 1) return DibError::BadPlanes;
    format.bitCount = header.bitCount;
    const std::uint32_t compression = header.compression;
    format.compressedSize = header.sizeImage;
    const std::uint32_t colorsUsed = header.colorsUsed;

    // INT32_MIN is rejected because its negation below would overflow.
    if (format.width <= 0 || storedHeight == 0 || storedHeight == INT32_MIN) return DibError::BadDimensions;
    format.topDown = storedHeight < 0;
    // A stored height of -100 gives topDown true and height 100.
    format.height = format.topDown ? -storedHeight : storedHeight;

    // The colour table starts right after the header unless bit-field masks come between.
    std::uint64_t tableOffset = headerSize;
    switch (compression) {
        case BI_RGB:
            if (IsIndexedBitCount(format.bitCount)) {
                format.layout = DibLayout::Indexed;
            } else if (format.bitCount == 24) {
                format.layout = DibLayout::Rgb24;
            } else if (format.bitCount == 16) {
                format.layout = DibLayout::Masked16;
                // These fixed masks pass every check in SetMasks, so its result needs no test.
                SetMasks(format, 0x7C00, 0x03E0, 0x001F);
            } else if (format.bitCount == 32) {
                format.layout = DibLayout::Masked32;
                SetMasks(format, 0xFF0000, 0x00FF00, 0x0000FF);
            } else {
                return DibError::UnsupportedBitCount;
            }
            break;
        case BI_BITFIELDS: {
            if (format.bitCount != 16 && format.bitCount != 32) return DibError::UnsupportedBitCount;
            format.layout = format.bitCount == 16 ? DibLayout::Masked16 : DibLayout::Masked32;
            // A plain info header is followed by the three masks; the later headers hold them.
            const std::uint64_t masksAt = headerSize >= kMasksInHeaderSize ? kInfoHeaderSize : headerSize;
            if (headerSize < kMasksInHeaderSize) tableOffset += 12;
            auto red = reader.U32(masksAt);
            auto green = reader.U32(masksAt + 4);
            auto blue = reader.U32(masksAt + 8);
            // Masks that would lie past the block's end are reported as the header lying outside
            // it.
            if (!red || !green || !blue) return DibError::HeaderOutsideBlock;
            if (auto error = SetMasks(format, *red, *green, *blue)) return *error;
            break;
        }
        case BI_RLE8:
            if (format.bitCount != 8) return DibError::UnsupportedBitCount;
            format.layout = DibLayout::Rle8;
            break;
        case BI_RLE4:
            if (format.bitCount != 4) return DibError::UnsupportedBitCount;
            format.layout = DibLayout::Rle4;
            break;
        default:
            // JPEG and PNG streams are for printers; alpha bit fields are not a desktop format.
            return DibError::UnsupportedCompression;
    }
    // Checked after the switch, once Compressed() reflects the chosen layout.
    if (format.topDown && format.Compressed()) return DibError::TopDownCompressed;

    std::uint64_t tableEntries = colorsUsed;
    if (format.bitCount <= 8) {
        const std::uint32_t fullTable = 1u << format.bitCount;
        // A count of 0 or one above the full table means the full table: for 4 bits, 0 and 300
        // both give 16, while 10 gives 10 entries, with the rest left black.
        const std::uint32_t count = colorsUsed == 0 || colorsUsed > fullTable ? fullTable : colorsUsed;
        if (auto error = ReadPalette(format, reader, tableOffset, count, 4)) return *error;
        tableEntries = count;
    }
    format.packedBitsOffset = tableOffset + tableEntries * 4;
    // RLE rows have no fixed stride, so rowBytes stays 0 for them.
    if (!format.Compressed()) format.rowBytes = RowBytes(format);
    return format;
}

}  // namespace

DibHeaderResult ParseDibHeader(std::span<const std::uint8_t> block, const std::uint8_t* header) {
    const auto headerOffset = OffsetInBlock(block, header);
    if (!headerOffset) return DibError::HeaderOutsideBlock;
    // The reader starts at the header, so every offset below, including the table and mask
    // offsets, counts from the header's first byte.
    const ByteReader reader(block.subspan(*headerOffset));
    const auto headerSize = reader.U32(0);
    if (!headerSize) return DibError::HeaderOutsideBlock;
    // Accepted sizes are 12 or any size from 40 up; a size under 12, or from 13 to 39, is
    // rejected.
    if (*headerSize != kCoreHeaderSize && *headerSize < kInfoHeaderSize) return DibError::UnknownHeaderSize;
    // The one size check: every field below is read from these bytes.
    const auto headerBytes = reader.Slice(0, *headerSize);
    if (!headerBytes) return DibError::HeaderOutsideBlock;
    if (*headerSize == kCoreHeaderSize) {
        // first<N> gives a fixed-extent span, which lets U16At and U32At check their field offsets
        // at compile time; the slice above already holds at least that many bytes.
        return ParseCoreHeader(reader, ReadCoreHeader(headerBytes->first<kCoreHeaderSize>()));
    }
    return ParseInfoHeader(reader, *headerSize, ReadInfoHeader(headerBytes->first<kInfoHeaderSize>()));
}

}  // namespace platform::drawdib
