/*
 * Works out from a page's headers how many bytes its picture takes after the file header.
 * MeasuredHeaderBytes picks the core or the info layout from the header's size. MeasurePicture
 * reads that layout's fields, accepts only uncompressed, bitfield or RLE pictures, and keeps the
 * farther of the colour table's end and the pixels' end. When an RLE header leaves its size at
 * zero, the length is marked unstated, and RleStreamEnd walks the stream's codes over repeated
 * Scan calls, keeping its place in at_ and row_.
 */
#include "imagefile/picture_extent.h"

#include <algorithm>
#include <climits>

namespace {

std::uint32_t Le16(std::span<const BYTE> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8);
}

std::uint32_t Le32(std::span<const BYTE> bytes, std::size_t at) {
    return Le16(bytes, at) | (Le16(bytes, at + 2) << 16);
}

bool IsIndexedBitCount(std::uint32_t bits) { return bits == 1 || bits == 2 || bits == 4 || bits == 8; }

// Rows padded to 32-bit words, `rows` of them; nothing when the product leaves 64 bits.
std::optional<std::uint64_t> RowBytes(std::uint64_t width, std::uint64_t bitCount, std::uint64_t rows) {
    // Example: width 3 at 24 bits is 72 bits, rounded up to 96, so 12 bytes a row; 10 rows make
    // 120.
    const std::uint64_t row = (width * bitCount + 31) / 32 * 4;
    std::uint64_t total = 0;
    if (__builtin_mul_overflow(row, rows, &total)) return std::nullopt;
    return total;
}

struct HeaderFields {
    std::uint64_t width = 0;
    std::uint64_t rows = 0;
    std::uint32_t bitCount = 0;
    std::uint32_t compression = BI_RGB;
    std::uint32_t sizeImage = 0;
    std::uint64_t tableEnd = 0;  // after the masks and the colour table
};

std::optional<HeaderFields> ReadCoreHeader(std::span<const BYTE> header) {
    HeaderFields fields;
    fields.width = Le16(header, 4);
    fields.rows = Le16(header, 6);
    fields.bitCount = Le16(header, 10);
    if (fields.width == 0 || fields.rows == 0) return std::nullopt;
    if (!IsIndexedBitCount(fields.bitCount) && fields.bitCount != 24) return std::nullopt;
    // A core colour table always has every entry, three bytes each.
    const std::uint64_t entries = fields.bitCount <= 8 ? (1u << fields.bitCount) : 0;
    fields.tableEnd = kCoreHeaderSize + entries * 3;
    return fields;
}

std::optional<HeaderFields> ReadInfoHeader(std::span<const BYTE> header) {
    HeaderFields fields;
    const std::uint32_t headerSize = Le32(header, 0);
    const auto width = static_cast<std::int32_t>(Le32(header, 4));
    const auto height = static_cast<std::int32_t>(Le32(header, 8));
    fields.bitCount = Le16(header, 14);
    fields.compression = Le32(header, 16);
    fields.sizeImage = Le32(header, 20);
    const std::uint32_t colorsUsed = Le32(header, 32);
    if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
    fields.width = static_cast<std::uint64_t>(width);
    // A negative height only orders the rows top-down; rows keeps its magnitude.
    fields.rows = static_cast<std::uint64_t>(height < 0 ? -static_cast<std::int64_t>(height) : height);

    // The table starts where the header's own stated size ends, which may lie past the 40 bytes
    // measured.
    std::uint64_t tableStart = headerSize;
    switch (fields.compression) {
        case BI_RGB:
            if (!IsIndexedBitCount(fields.bitCount) && fields.bitCount != 16 && fields.bitCount != 24 &&
                fields.bitCount != 32) {
                return std::nullopt;
            }
            break;
        case BI_BITFIELDS:
            if (fields.bitCount != 16 && fields.bitCount != 32) return std::nullopt;
            // The plain info header is followed by its three masks; the longer headers hold them.
            if (headerSize < 52) tableStart += 12;
            break;
        case BI_RLE8:
        case BI_RLE4:
            if (fields.bitCount != (fields.compression == BI_RLE8 ? 8u : 4u)) return std::nullopt;
            // Compressed rows are stored bottom-up only.
            if (height < 0) return std::nullopt;
            break;
        default: return std::nullopt;
    }
    std::uint64_t entries = 0;
    if (fields.bitCount <= 8) {
        const std::uint32_t fullTable = 1u << fields.bitCount;
        // A colorsUsed of 0, or more than the bit count allows, means the full table: 8 bits with
        // colorsUsed 300 gives 256 entries.
        entries = colorsUsed == 0 || colorsUsed > fullTable ? fullTable : colorsUsed;
    }
    fields.tableEnd = tableStart + entries * 4;
    return fields;
}

}  // namespace

std::optional<std::size_t> MeasuredHeaderBytes(std::uint32_t headerSize) {
    // Longer headers begin with the 40-byte layout, so only those bytes are measured; sizes 0 to
    // 11 and 13 to 39 get nothing.
    if (headerSize == kCoreHeaderSize) return kCoreHeaderSize;
    if (headerSize >= kInfoHeaderSize) return kInfoHeaderSize;
    return std::nullopt;
}

std::optional<PictureExtent> MeasurePicture(const BITMAPFILEHEADER& fileHeader, std::span<const BYTE> infoHeader) {
    if (infoHeader.size() < 4) return std::nullopt;
    const auto measured = MeasuredHeaderBytes(Le32(infoHeader, 0));
    if (!measured || infoHeader.size() < *measured) return std::nullopt;
    const auto fields = *measured == kCoreHeaderSize ? ReadCoreHeader(infoHeader) : ReadInfoHeader(infoHeader);
    if (!fields) return std::nullopt;
    // The pixels start after the file header, or there is no telling where they are.
    if (fileHeader.bfOffBits < sizeof(BITMAPFILEHEADER)) return std::nullopt;
    // From here on offsets count from the page block's start, not the file's.
    const std::uint64_t pixelsStart = fileHeader.bfOffBits - sizeof(BITMAPFILEHEADER);

    PictureExtent extent;
    extent.rows = static_cast<std::int64_t>(fields->rows);
    const bool compressed = fields->compression == BI_RLE8 || fields->compression == BI_RLE4;
    std::uint64_t pixelsEnd = pixelsStart;
    if (!compressed) {
        const auto rows = RowBytes(fields->width, fields->bitCount, fields->rows);
        if (!rows) return std::nullopt;
        pixelsEnd += *rows;
    } else if (fields->sizeImage != 0) {
        pixelsEnd += fields->sizeImage;
    } else {
        extent.streamLengthUnstated = true;
        extent.streamStart = pixelsStart;
        extent.fourBitStream = fields->compression == BI_RLE4;
    }
    // bfOffBits needn't lie after the table, so whichever of the two ends later bounds the
    // picture.
    extent.knownBytes = std::max(fields->tableEnd, pixelsEnd);
    return extent;
}

std::optional<std::size_t> RleStreamEnd::Scan(std::span<const BYTE> stream) {
    // Compares the room left rather than adding to at_, so no sum can wrap.
    auto has = [&](std::size_t bytes) { return at_ <= stream.size() && bytes <= stream.size() - at_; };
    while (has(2)) {
        const BYTE count = stream[at_];
        const BYTE code = stream[at_ + 1];
        // A nonzero count is an encoded run: one two-byte pair however many pixels it repeats.
        if (count > 0) {
            at_ += 2;
            continue;
        }
        switch (code) {
            case 0:  // end of line
                at_ += 2;
                ++row_;
                break;
            case 1:  // end of picture
                // The length includes the two bytes of the end code itself.
                return at_ + 2;
            case 2:  // delta: right and up
                if (!has(4)) return std::nullopt;
                row_ += stream[at_ + 3];
                at_ += 4;
                break;
            default: {  // `code` pixels as they are, padded to a whole word
                // Example in RLE4: 5 pixels take 3 bytes, padded to 4, so at_ moves by 6.
                const std::size_t bytes = fourBit_ ? (code + 1u) / 2 : code;
                const std::size_t padded = bytes + (bytes & 1);
                if (!has(2 + padded)) return std::nullopt;
                at_ += 2 + padded;
                break;
            }
        }
        // Nothing past the last row is drawn: the decoder stops there.
        if (row_ >= rows_) return at_;
    }
    // Returning here leaves at_ and row_ at the last whole code, so the next Scan over a longer
    // stream resumes from there.
    return std::nullopt;
}
