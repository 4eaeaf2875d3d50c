#include "platform/drawdib/dib_rle.h"

#include <algorithm>

namespace platform::drawdib {

// Where the decoder stands, and the line of the row it is in when that row is wanted.
class RleRowDecoder::Cursor {
public:
    Cursor(RleRowDecoder& decoder, std::int64_t firstRow, std::int64_t lastRow, const RowSink& sink)
        : d_(decoder), firstRow_(firstRow), lastRow_(lastRow), sink_(sink) {
        EnterRow();
    }

    std::int64_t Row() const { return y_; }

    void NextLine() {
        FinishRow();
        ++y_;
        x_ = 0;
        EnterRow();
    }

    void Move(std::int64_t dx, std::int64_t dy) {
        if (dy != 0) FinishRow();
        x_ += dx;
        if (dy != 0) {
            y_ += dy;
            EnterRow();
        }
    }

    // Hands the row over when it ends without a code that moves on: the end of the picture or of
    // the stream.
    void End() { FinishRow(); }

    // Writes `count` pixels from the current one on; `colourAt(i)` gives the colour of the i-th.
    // Only the pixels within the line's columns are asked for theirs.
    template <class ColourAt>
    void Put(std::int64_t count, ColourAt colourAt) {
        if (wanted_) {
            const std::int64_t begin = std::max<std::int64_t>(x_, d_.firstColumn_);
            const std::int64_t end = std::min<std::int64_t>({x_ + count, d_.endColumn_, d_.width_});
            if (begin < end) {
                Pixel* line = Line() + (begin - d_.firstColumn_);
                for (std::int64_t c = begin; c < end; ++c) *line++ = colourAt(c - x_);
                set_ += end - begin;
            }
        }
        x_ += count;
    }

    // Writes `count` pixels of one colour from the current one on.
    void Fill(std::int64_t count, Pixel colour) {
        if (wanted_) {
            const std::int64_t begin = std::max<std::int64_t>(x_, d_.firstColumn_);
            const std::int64_t end = std::min<std::int64_t>({x_ + count, d_.endColumn_, d_.width_});
            if (begin < end) {
                Pixel* line = Line();
                std::fill(line + (begin - d_.firstColumn_), line + (end - d_.firstColumn_), colour);
                set_ += end - begin;
            }
        }
        x_ += count;
    }

private:
    void EnterRow() {
        wanted_ = y_ >= firstRow_ && y_ <= lastRow_;
        set_ = 0;
    }

    // The line about to take pixels of the current row. A row starts from
    // unset pixels, filled in only once it sets one. Columns only move right within a row, so
    // no pixel is set, or counted, twice.
    Pixel* Line() {
        if (set_ == 0 && lineHeld_) std::fill(d_.line_.begin(), d_.line_.end(), kUnset);
        lineHeld_ = true;
        return d_.line_.data();
    }

    void FinishRow() {
        if (!wanted_ || set_ == 0) return;
        sink_(y_, d_.line_.data(), set_ == static_cast<std::int64_t>(d_.line_.size()));
        set_ = 0;
    }

    RleRowDecoder& d_;
    std::int64_t firstRow_;
    std::int64_t lastRow_;
    const RowSink& sink_;
    std::int64_t x_ = 0;
    std::int64_t y_ = 0;
    bool wanted_ = false;
    std::int64_t set_ = 0;  // pixels of the line set in this row
    bool lineHeld_ = false;  // the line holds pixels of an earlier row
};

RleRowDecoder::RleRowDecoder(std::span<const std::uint8_t> stream, bool fourBit, std::int32_t width,
                             std::int32_t height, const Pixel* palette, std::int32_t firstColumn,
                             std::int32_t endColumn)
    : stream_(stream),
      fourBit_(fourBit),
      width_(width),
      height_(height),
      palette_(palette),
      firstColumn_(firstColumn),
      endColumn_(std::max(firstColumn, endColumn)),
      line_(static_cast<std::size_t>(endColumn_ - firstColumn_), kUnset) {}

void RleRowDecoder::Decode(std::int64_t firstRow, std::int64_t lastRow, const RowSink& sink) {
    lastRow = std::min<std::int64_t>(lastRow, height_ - 1);
    if (line_.empty() || firstRow > lastRow) return;
    Cursor cursor(*this, firstRow, lastRow, sink);
    const std::span<const std::uint8_t> stream = stream_;
    const Pixel* palette = palette_;
    std::size_t at = 0;
    auto has = [&](std::size_t bytes) { return bytes <= stream.size() - at; };

    // Once past the last wanted row nothing further can show.
    while (cursor.Row() <= lastRow && has(2)) {
        const std::uint8_t count = stream[at];
        const std::uint8_t value = stream[at + 1];
        at += 2;
        if (count > 0) {
            if (fourBit_) {
                const Pixel high = palette[value >> 4];
                const Pixel low = palette[value & 0x0F];
                // A run of one colour in both halves of its byte is the common case.
                if (high == low) cursor.Fill(count, high);
                else cursor.Put(count, [&](std::int64_t i) { return (i & 1) ? low : high; });
            } else {
                cursor.Fill(count, palette[value]);
            }
            continue;
        }
        switch (value) {
            case 0:  // end of line
                cursor.NextLine();
                break;
            case 1:  // end of bitmap
                cursor.End();
                return;
            case 2: {  // delta: move right and up
                if (!has(2)) {
                    cursor.End();
                    return;
                }
                cursor.Move(stream[at], stream[at + 1]);
                at += 2;
                break;
            }
            default: {  // absolute run of `value` pixels, padded to a whole word
                const std::size_t bytes = fourBit_ ? (value + 1u) / 2 : value;
                if (!has(bytes)) {
                    cursor.End();
                    return;
                }
                const std::uint8_t* pixels = stream.data() + at;
                if (fourBit_) {
                    cursor.Put(value, [&](std::int64_t i) {
                        const std::uint8_t b = pixels[i >> 1];
                        return palette[(i & 1) ? (b & 0x0F) : (b >> 4)];
                    });
                } else {
                    cursor.Put(value, [&](std::int64_t i) { return palette[pixels[i]]; });
                }
                at += bytes + (bytes & 1);
                if (at > stream.size()) {
                    cursor.End();
                    return;
                }
                break;
            }
        }
    }
    cursor.End();
}

}  // namespace platform::drawdib
