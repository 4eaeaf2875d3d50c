// A pixel surface: what a top-level window or a memory bitmap draws into.
// Pixels are 32-bit 0x00RRGGBB, rows top-down, no padding.
//
// A surface's pixels are made when they are first touched: a fresh surface holds its fill
// colour without any memory, and a memory bitmap that a whole-bitmap BitBlt filled from another
// surface holds that copy deferred (gdi/bitmap.cpp), so that a capture converted straight into
// a file never copies the pixels twice. Every accessor completes what is deferred before it
// hands out pixels, and writing to a surface first completes the deferred copies taken from it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform {

using Pixel = std::uint32_t;

constexpr Pixel PixelFromRgb(int r, int g, int b) {
    return static_cast<Pixel>(((r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF));
}
constexpr int PixelRed(Pixel p) { return static_cast<int>((p >> 16) & 0xFF); }
constexpr int PixelGreen(Pixel p) { return static_cast<int>((p >> 8) & 0xFF); }
constexpr int PixelBlue(Pixel p) { return static_cast<int>(p & 0xFF); }

namespace gdi {
class DeferredCopies;
}

class Surface {
public:
    Surface() = default;
    Surface(int width, int height, Pixel fill = 0) { Resize(width, height, fill); }
    Surface(const Surface& other);
    Surface& operator=(const Surface& other);
    Surface(Surface&& other) noexcept;
    Surface& operator=(Surface&& other) noexcept;
    ~Surface();

    // Every pixel becomes `fill`; the memory is kept for the new size where it is enough.
    void Resize(int width, int height, Pixel fill = 0) {
        if (deferred_) ForgetContent();
        width_ = width > 0 ? width : 0;
        height_ = height > 0 ? height : 0;
        pixels_.clear();
        fill_ = fill;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

    Pixel* Row(int y) {
        BeforeWrite();
        return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    const Pixel* Row(int y) const {
        BeforeRead();
        return pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width_);
    }
    Pixel At(int x, int y) const { return Row(y)[x]; }
    void Set(int x, int y, Pixel p) { Row(y)[x] = p; }

    Pixel* Data() {
        BeforeWrite();
        return pixels_.data();
    }
    const Pixel* Data() const {
        BeforeRead();
        return pixels_.data();
    }

private:
    friend class gdi::DeferredCopies;
    enum : std::uint8_t { kCopyTarget = 1, kCopySource = 2 };

    void BeforeRead() const {
        if ((deferred_ & kCopyTarget) || fill_) [[unlikely]]
            Complete();
    }
    void BeforeWrite() const {
        if (deferred_ || fill_) [[unlikely]]
            Complete();
    }
    // Completes the deferred copy into this surface and those taken from it, then makes the
    // pixels of a fresh surface.
    void Complete() const;
    void CompleteCopies() const;
    // Before the surface's content goes (a new size, an assignment, the end): the copies taken
    // from it complete, and a copy into it is dropped.
    void ForgetContent() const;

    int width_ = 0;
    int height_ = 0;
    // Made on first touch, whichever accessor touches them first.
    mutable std::vector<Pixel> pixels_;
    mutable std::optional<Pixel> fill_;
    mutable std::uint8_t deferred_ = 0;
};

}  // namespace platform
