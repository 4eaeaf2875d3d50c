// Drawing a DIB: placing the stretched source on the surface, then converting only the pixels
// that are visible. Uncompressed rows are read in place; RLE streams are decoded a row at a time.
#include "platform/drawdib/dib_render.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <optional>

#include "platform/base/arithmetic.h"
#include "platform/drawdib/dib_reader.h"
#include "platform/drawdib/dib_rle.h"
#include "platform/drawdib/dib_stretch.h"

namespace platform::drawdib {

namespace {

// The visible part of a draw and where its pixels come from. Rows map to picture rows, counted
// from the top of the upright picture whatever the storage order.
struct Placement {
    Region visible;
    AxisMap columns;
    AxisMap rows;
};

std::optional<Placement> Place(const DibFormat& format, std::int64_t xSrc, std::int64_t ySrc, std::int64_t dxSrc,
                               std::int64_t dySrc, const Surface& target, const Region& clip, std::int64_t xDst,
                               std::int64_t yDst, std::int64_t dxDst, std::int64_t dyDst) {
    Placement placement;
    placement.visible = clip;
    placement.visible.IntersectWith(RECT{0, 0, target.Width(), target.Height()});
    placement.visible.IntersectWith(
        RECT{ClampToLong(xDst), ClampToLong(yDst), ClampToLong(xDst + dxDst), ClampToLong(yDst + dyDst)});
    if (placement.visible.IsEmpty()) return std::nullopt;

    const RECT bounds = placement.visible.Bounds();
    // A bottom-up DIB counts ySrc from its bottom row: the rectangle's top picture row is
    // height - (ySrc + dySrc).
    const std::int64_t topRow = format.topDown ? ySrc : format.height - (ySrc + dySrc);
    placement.columns = MapAxis(xDst, dxDst, bounds.left, bounds.right, xSrc, dxSrc, format.width);
    placement.rows = MapAxis(yDst, dyDst, bounds.top, bounds.bottom, topRow, dySrc, format.height);
    if (placement.columns.Empty() || placement.rows.Empty()) return std::nullopt;
    placement.visible.IntersectWith(RECT{ClampToLong(placement.columns.first), ClampToLong(placement.rows.first),
                                         ClampToLong(placement.columns.end), ClampToLong(placement.rows.end)});
    if (placement.visible.IsEmpty()) return std::nullopt;
    return placement;
}

// Widens one masked channel to 8 bits and puts it in its place in a surface pixel (`position`
// 16 for red, 8 for green, 0 for blue), through a table for channels of up to 12 bits.
class ChannelExpander {
public:
    static constexpr int kTableBits = 12;

    // A tabled channel's lookup, held in locals by the converting loop: read through the
    // expander, each store of a pixel could alias the table and force it to be fetched again.
    struct Table {
        const Pixel* entries;
        std::uint32_t mask;
        int shift;
        Pixel operator()(std::uint32_t pixel) const { return entries[(pixel & mask) >> shift]; }
    };

    ChannelExpander(const ChannelMask& channel, int position) : channel_(channel), position_(position) {
        if (channel.bits <= kTableBits) {
            table_.resize(std::size_t{1} << channel.bits);
            for (std::uint32_t v = 0; v < table_.size(); ++v) {
                table_[v] = static_cast<Pixel>(channel.Expand(v << channel.shift)) << position;
            }
        }
    }
    bool Tabled() const { return !table_.empty(); }
    // For a tabled channel only.
    Table Lookup() const { return Table{table_.data(), channel_.mask, channel_.shift}; }
    Pixel operator()(std::uint32_t pixel) const {
        if (Tabled()) return Lookup()(pixel);
        return static_cast<Pixel>(channel_.Expand(pixel)) << position_;
    }

private:
    ChannelMask channel_;
    int position_;
    std::vector<Pixel> table_;
};

std::uint32_t Load16(const std::uint8_t* p) {
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    return v;
}
std::uint32_t Load32(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

// Converters of a run of source pixels: `count` pixels of `row` from column `first` on, into
// `out`. Each reads exactly the bytes of its run.
template <int Bits>
struct IndexedRun {
    const Pixel* palette;
    void operator()(const std::uint8_t* row, std::int32_t first, std::size_t count, Pixel* out) const {
        if constexpr (Bits == 8) {
            const std::uint8_t* in = row + first;
            for (std::size_t i = 0; i < count; ++i) out[i] = palette[in[i]];
        } else {
            constexpr int perByte = 8 / Bits;
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t x = static_cast<std::size_t>(first) + i;
                const int shift = 8 - Bits * static_cast<int>(x % perByte + 1);
                out[i] = palette[(row[x / perByte] >> shift) & ((1 << Bits) - 1)];
            }
        }
    }
    // A byte per pixel needs no row converted beforehand: each destination pixel looks its
    // index up where the column map points.
    void Gather(const std::uint8_t* row, std::int32_t firstSource, const std::int32_t* offsets, std::size_t count,
                Pixel* out) const requires(Bits == 8) {
        const std::uint8_t* in = row + firstSource;
        for (std::size_t i = 0; i < count; ++i) out[i] = palette[in[offsets[i]]];
    }
};

// Four 24-bit pixels are three little-endian words, whose bytes blue, green, red already lie in
// the surface's 0x00RRGGBB order.
struct Rgb24Run {
    void operator()(const std::uint8_t* row, std::int32_t first, std::size_t count, Pixel* out) const {
        const std::uint8_t* in = row + 3 * static_cast<std::size_t>(first);
        std::size_t i = 0;
        for (; i + 4 <= count; i += 4, in += 12) {
            const std::uint32_t w0 = Load32(in);
            const std::uint32_t w1 = Load32(in + 4);
            const std::uint32_t w2 = Load32(in + 8);
            out[i] = w0 & 0x00FFFFFF;
            out[i + 1] = (w0 >> 24) | ((w1 & 0xFFFF) << 8);
            out[i + 2] = (w1 >> 16) | ((w2 & 0xFF) << 16);
            out[i + 3] = w2 >> 8;
        }
        for (; i < count; ++i, in += 3) out[i] = PixelFromRgb(in[2], in[1], in[0]);
    }
};

struct Plain32Run {
    void operator()(const std::uint8_t* row, std::int32_t first, std::size_t count, Pixel* out) const {
        const std::uint8_t* in = row + 4 * static_cast<std::size_t>(first);
        for (std::size_t i = 0; i < count; ++i) out[i] = Load32(in + 4 * i) & 0x00FFFFFF;
    }
};

template <int Bytes>
struct MaskedRun {
    ChannelExpander red, green, blue;

    explicit MaskedRun(const std::array<ChannelMask, 3>& masks)
        : red(masks[0], 16), green(masks[1], 8), blue(masks[2], 0) {}

    void operator()(const std::uint8_t* row, std::int32_t first, std::size_t count, Pixel* out) const {
        const std::uint8_t* in = row + Bytes * static_cast<std::size_t>(first);
        if (red.Tabled() && green.Tabled() && blue.Tabled()) {
            const auto r = red.Lookup();
            const auto g = green.Lookup();
            const auto b = blue.Lookup();
            for (std::size_t i = 0; i < count; ++i, in += Bytes) {
                const std::uint32_t v = Bytes == 2 ? Load16(in) : Load32(in);
                out[i] = r(v) | g(v) | b(v);
            }
            return;
        }
        for (std::size_t i = 0; i < count; ++i, in += Bytes) {
            const std::uint32_t v = Bytes == 2 ? Load16(in) : Load32(in);
            out[i] = red(v) | green(v) | blue(v);
        }
    }
};

// The two 16-bit layouts nearly every writer uses, 5-5-5 and 5-6-5, with their masks known
// when compiled: each channel widens by a multiply, an add and a shift that give exactly
// ChannelMask::Expand's rounded value (checked for every value by the tests), which the
// compiler runs on many pixels at once.
template <int GreenBits>
struct Packed16Run {
    static constexpr std::uint32_t kGreenMask = (1u << GreenBits) - 1;
    static constexpr int kRedShift = 5 + GreenBits;

    // round(v * 255 / 31) and round(v * 255 / 63).
    static std::uint32_t Widen5(std::uint32_t v) { return (v * 527 + 23) >> 6; }
    static std::uint32_t Widen6(std::uint32_t v) { return (v * 259 + 33) >> 6; }

    void operator()(const std::uint8_t* row, std::int32_t first, std::size_t count, Pixel* out) const {
        const std::uint8_t* in = row + 2 * static_cast<std::size_t>(first);
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint32_t v = Load16(in + 2 * i);
            const std::uint32_t green = (v >> 5) & kGreenMask;
            out[i] = (Widen5((v >> kRedShift) & 0x1F) << 16) | ((GreenBits == 6 ? Widen6(green) : Widen5(green)) << 8) |
                Widen5(v & 0x1F);
        }
    }
};

bool HasMasks(const DibFormat& format, std::uint32_t red, std::uint32_t green, std::uint32_t blue) {
    return format.masks[0].mask == red && format.masks[1].mask == green && format.masks[2].mask == blue;
}

// The source columns of a draw, worked out once for all its rows: where each visible destination
// column takes its pixel, counted from the leftmost source column shown.
struct ColumnMap {
    std::int32_t firstSource = 0;
    std::int32_t endSource = 0;  // one past the rightmost source column shown
    std::vector<std::int32_t> offsets;  // source column - firstSource, per destination column

    explicit ColumnMap(const AxisMap& columns) {
        firstSource = columns.source.front();
        endSource = columns.source.back() + 1;
        offsets.reserve(columns.source.size());
        for (std::int32_t c : columns.source) offsets.push_back(c - firstSource);
    }
};

// Destination row `y` repeats the row above it when both take the same source row, as they do
// when a page is drawn enlarged: a copy of that row's pixels.
bool RepeatsRowAbove(const Placement& placement, LONG y, LONG top) {
    return y > top && placement.rows.At(y) == placement.rows.At(y - 1);
}

void CopyFromRowAbove(Surface& target, LONG y, LONG left, LONG right) {
    std::memcpy(target.Row(y) + left, target.Row(y - 1) + left, static_cast<std::size_t>(right - left) * sizeof(Pixel));
}

template <class Run>
void DrawUncompressed(const Placement& placement, const DibFormat& format, const std::uint8_t* bits, Surface& target,
                      const Run& convert) {
    const ColumnMap map(placement.columns);
    // A stretched row is converted once over its source columns, then spread out.
    std::vector<Pixel> line;
    if (!placement.columns.contiguous && !requires { convert.Gather(nullptr, 0, nullptr, 0, nullptr); })
        line.resize(static_cast<std::size_t>(map.endSource - map.firstSource));
    for (const RECT& r : placement.visible.Rects()) {
        const std::int32_t* offsets = map.offsets.data() + (r.left - placement.columns.first);
        const std::size_t count = static_cast<std::size_t>(r.right - r.left);
        for (LONG y = r.top; y < r.bottom; ++y) {
            if (RepeatsRowAbove(placement, y, r.top)) {
                CopyFromRowAbove(target, y, r.left, r.right);
                continue;
            }
            const std::int64_t pictureRow = placement.rows.At(y);
            const std::int64_t storedRow = format.topDown ? pictureRow : format.height - 1 - pictureRow;
            const std::uint8_t* row = bits + static_cast<std::size_t>(storedRow) * format.rowBytes;
            Pixel* out = target.Row(y) + r.left;
            if (placement.columns.contiguous) {
                convert(row, map.firstSource + offsets[0], count, out);
            } else if constexpr (requires { convert.Gather(row, 0, offsets, count, out); }) {
                convert.Gather(row, map.firstSource, offsets, count, out);
            } else {
                const std::int32_t first = offsets[0];
                const std::int32_t span = offsets[count - 1] - first + 1;
                convert(row, map.firstSource + first, static_cast<std::size_t>(span), line.data());
                const Pixel* in = line.data() - first;
                for (std::size_t i = 0; i < count; ++i) out[i] = in[offsets[i]];
            }
        }
    }
}

bool DrawUncompressedFormat(const Placement& placement, const DibFormat& format, const std::uint8_t* bits,
                            Surface& target) {
    switch (format.layout) {
        case DibLayout::Indexed:
            switch (format.bitCount) {
                case 1:
                    DrawUncompressed(placement, format, bits, target, IndexedRun<1>{format.palette.data()});
                    return true;
                case 2:
                    DrawUncompressed(placement, format, bits, target, IndexedRun<2>{format.palette.data()});
                    return true;
                case 4:
                    DrawUncompressed(placement, format, bits, target, IndexedRun<4>{format.palette.data()});
                    return true;
                case 8:
                    DrawUncompressed(placement, format, bits, target, IndexedRun<8>{format.palette.data()});
                    return true;
                default: return false;
            }
        case DibLayout::Rgb24: DrawUncompressed(placement, format, bits, target, Rgb24Run{}); return true;
        case DibLayout::Masked16:
            if (HasMasks(format, 0x7C00, 0x03E0, 0x001F)) {
                DrawUncompressed(placement, format, bits, target, Packed16Run<5>{});
            } else if (HasMasks(format, 0xF800, 0x07E0, 0x001F)) {
                DrawUncompressed(placement, format, bits, target, Packed16Run<6>{});
            } else {
                DrawUncompressed(placement, format, bits, target, MaskedRun<2>(format.masks));
            }
            return true;
        case DibLayout::Masked32: {
            if (format.defaultMasks) {
                DrawUncompressed(placement, format, bits, target, Plain32Run{});
                return true;
            }
            DrawUncompressed(placement, format, bits, target, MaskedRun<4>(format.masks));
            return true;
        }
        default: return false;
    }
}

// One decoded RLE row onto one destination row: the pixels the stream set, leaving the others
// as they were.
void SpreadRleRow(const Pixel* line, bool complete, const std::int32_t* offsets, bool contiguous, std::size_t count,
                  Pixel* out) {
    const std::int32_t first = offsets[0];
    if (contiguous) {
        const Pixel* in = line + first;
        if (complete) {
            std::memcpy(out, in, count * sizeof(Pixel));
        } else {
            for (std::size_t i = 0; i < count; ++i) out[i] = in[i] == RleRowDecoder::kUnset ? out[i] : in[i];
        }
        return;
    }
    if (complete) {
        for (std::size_t i = 0; i < count; ++i) out[i] = line[offsets[i]];
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const Pixel p = line[offsets[i]];
            out[i] = p == RleRowDecoder::kUnset ? out[i] : p;
        }
    }
}

// RLE streams are decoded row by row, bottom-up, over the visible source columns only; each row
// goes straight onto the destination rows that show it.
void DrawCompressed(const Placement& placement, const DibFormat& format, std::span<const std::uint8_t> stream,
                    Surface& target) {
    const ColumnMap map(placement.columns);
    // The destination rows of each picture row shown: a run, the rows map being monotonic.
    const std::int32_t topPictureRow = placement.rows.source.front();
    const std::int32_t bottomPictureRow = placement.rows.source.back();
    std::vector<std::int64_t> firstDestinationRow(static_cast<std::size_t>(bottomPictureRow - topPictureRow + 1), -1);
    std::vector<std::int64_t> endDestinationRow(firstDestinationRow.size(), -1);
    for (std::int64_t y = placement.rows.first; y < placement.rows.end; ++y) {
        const auto slot = static_cast<std::size_t>(placement.rows.At(y) - topPictureRow);
        if (firstDestinationRow[slot] < 0) firstDestinationRow[slot] = y;
        endDestinationRow[slot] = y + 1;
    }

    const auto& rects = placement.visible.Rects();
    auto sink = [&](std::int64_t storedRow, const Pixel* line, bool complete) {
        const std::int64_t pictureRow = format.height - 1 - storedRow;
        const auto slot = static_cast<std::size_t>(pictureRow - topPictureRow);
        if (firstDestinationRow[slot] < 0) return;
        for (const RECT& r : rects) {
            const LONG top = static_cast<LONG>(std::max<std::int64_t>(firstDestinationRow[slot], r.top));
            const LONG bottom = static_cast<LONG>(std::min<std::int64_t>(endDestinationRow[slot], r.bottom));
            const std::int32_t* offsets = map.offsets.data() + (r.left - placement.columns.first);
            const std::size_t count = static_cast<std::size_t>(r.right - r.left);
            for (LONG y = top; y < bottom; ++y) {
                if (complete && y > top) {
                    CopyFromRowAbove(target, y, r.left, r.right);
                } else {
                    SpreadRleRow(line, complete, offsets, placement.columns.contiguous, count, target.Row(y) + r.left);
                }
            }
        }
    };
    RleRowDecoder decoder(stream, format.layout == DibLayout::Rle4, format.width, format.height, format.palette.data(),
                          map.firstSource, map.endSource);
    // RLE rows are stored bottom-up.
    decoder.Decode(format.height - 1 - bottomPictureRow, format.height - 1 - topPictureRow, sink);
}

}  // namespace

bool RenderParsedDib(const DibFormat& format, std::span<const std::uint8_t> block, std::size_t bitsOffset, int xSrc,
                     int ySrc, int dxSrc, int dySrc, Surface& target, const Region& clip, int xDst, int yDst, int dxDst,
                     int dyDst) {
    if (bitsOffset >= block.size()) return false;
    const std::uint64_t available = block.size() - bitsOffset;
    std::int64_t sourceHeight = dySrc;
    // A top-down DIB's stored height is negative; passed through unchanged it still means its rows.
    if (format.topDown && sourceHeight < 0) sourceHeight = -sourceHeight;
    if (dxSrc <= 0 || sourceHeight <= 0 || dxDst <= 0 || dyDst <= 0) return false;

    std::span<const std::uint8_t> stream;
    if (format.Compressed()) {
        const std::uint64_t size =
            format.compressedSize != 0 && format.compressedSize < available ? format.compressedSize : available;
        stream = block.subspan(bitsOffset, static_cast<std::size_t>(size));
    } else if (format.rowBytes == 0 || format.rowBytes > available / static_cast<std::uint64_t>(format.height)) {
        return false;
    }

    const auto placement = Place(format, xSrc, ySrc, dxSrc, sourceHeight, target, clip, xDst, yDst, dxDst, dyDst);
    if (!placement) return true;
    if (format.Compressed()) {
        DrawCompressed(*placement, format, stream, target);
        return true;
    }
    return DrawUncompressedFormat(*placement, format, block.data() + bitsOffset, target);
}

bool RenderDib(std::span<const std::uint8_t> block, const std::uint8_t* header, const std::uint8_t* bits, int xSrc,
               int ySrc, int dxSrc, int dySrc, Surface& target, const Region& clip, int xDst, int yDst, int dxDst,
               int dyDst) {
    const auto bitsOffset = OffsetInBlock(block, bits);
    if (!bitsOffset) return false;
    const DibHeaderResult parsed = ParseDibHeader(block, header);
    const auto* format = std::get_if<DibFormat>(&parsed);
    if (!format) return false;
    return RenderParsedDib(*format, block, *bitsOffset, xSrc, ySrc, dxSrc, dySrc, target, clip, xDst, yDst, dxDst,
                           dyDst);
}

}  // namespace platform::drawdib
