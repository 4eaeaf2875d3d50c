// Run-length encoded DIBs (RLE8 and RLE4), decoded row by row for one draw.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/gdi/surface.h"

namespace platform::drawdib {

// Decodes a stream into one line of colours at a time, over just the columns a draw shows. The
// stream must be read from its start, but a row outside the wanted ones costs only its codes, and
// a run costs only its visible pixels.
class RleRowDecoder {
public:
    // What a pixel the stream never sets (skipped by a delta, or left when a line or the picture
    // ends early) holds in the line: no colour of a surface has its top byte set.
    static constexpr Pixel kUnset = 0xFF000000;

    // Called for each wanted row the stream sets a pixel of, bottom row first: the stored row
    // (0 is the bottom one), its colours for columns [firstColumn, endColumn), and whether every
    // one of them is set.
    using RowSink = std::function<void(std::int64_t storedRow, const Pixel* line, bool complete)>;

    // `palette` has 256 entries, those past the table black.
    RleRowDecoder(std::span<const std::uint8_t> stream, bool fourBit, std::int32_t width, std::int32_t height,
                  const Pixel* palette, std::int32_t firstColumn, std::int32_t endColumn);

    // Decodes the stored rows up to `lastRow`, handing the rows from `firstRow` on to `sink`. Runs
    // past the end of a row are cut there; a stream that runs past the last row, or stops short,
    // ends the decoding.
    void Decode(std::int64_t firstRow, std::int64_t lastRow, const RowSink& sink);

private:
    class Cursor;

    std::span<const std::uint8_t> stream_;
    bool fourBit_;
    std::int32_t width_;
    std::int32_t height_;
    const Pixel* palette_;
    std::int32_t firstColumn_;
    std::int32_t endColumn_;
    std::vector<Pixel> line_;
};

}  // namespace platform::drawdib
