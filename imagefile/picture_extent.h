// Where a page's picture ends in its file. After the 14-byte file header come the info header,
// the colour masks and colour table, and at bfOffBits the pixel rows or the compressed stream; the
// headers say how many bytes each takes, so the reader reads just those and never what follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/gdi/wingdi.h"

constexpr std::size_t kCoreHeaderSize = 12;  // the oldest layout: 16-bit width and height
constexpr std::size_t kInfoHeaderSize = 40;

// Counted from file offset 14, where the page block starts.
struct PictureExtent {
    // The bytes the picture certainly takes: headers, masks, colour table, and the pixel rows or a
    // compressed stream of stated size.
    std::uint64_t knownBytes = 0;
    // A compressed stream whose size the header leaves out runs on from `streamStart` to where its
    // own codes end it (RleStreamEnd).
    bool streamLengthUnstated = false;
    std::uint64_t streamStart = 0;
    bool fourBitStream = false;
    std::int64_t rows = 0;
};

// The info header's own size, from its first four bytes: how many of its bytes MeasurePicture
// needs (12 for a core header, 40 for any other), or nothing for a size no header has.
std::optional<std::size_t> MeasuredHeaderBytes(std::uint32_t headerSize);

// Measures the picture from the file header and the first bytes of the info header
// (MeasuredHeaderBytes of them). Nothing when the headers describe no picture of a kind pages
// come in, or one whose size can't be told.
std::optional<PictureExtent> MeasurePicture(const BITMAPFILEHEADER& fileHeader, std::span<const BYTE> infoHeader);

// Finds the end of a run-length encoded stream (RLE8 or RLE4, rows bottom-up) as its decoder
// would stop: at the end-of-picture code, or once the codes have moved past the last row.
class RleStreamEnd {
public:
    RleStreamEnd(bool fourBit, std::int64_t rows) : fourBit_(fourBit), rows_(rows) {}

    // Looks on through `stream`, the bytes read of the stream so far (it only grows between
    // calls). Gives the stream's length once its end lies among them.
    std::optional<std::size_t> Scan(std::span<const BYTE> stream);

private:
    bool fourBit_;
    std::int64_t rows_;
    std::size_t at_ = 0;
    std::int64_t row_ = 0;
};
