// Bitmaps in memory: compatible bitmaps, copying pixels between contexts, and converting a
// bitmap into device-independent rows.
//
// A BitBlt that fills a whole memory bitmap from another surface is deferred: the bitmap holds
// the copy as a reference to its source until its pixels are touched, and GetDIBits converts
// such a bitmap straight from the source into the caller's rows. A frame captured into a file
// so crosses memory once, and its bitmap never needs pixels of its own.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/gdi/gdi_internal.h"

using namespace platform;
using namespace platform::gdi;

namespace platform::gdi {

// The copies BitBlt deferred, each from a source surface into a whole target surface.
class DeferredCopies {
public:
    struct Copy {
        Surface* target;
        const Surface* source;
        std::int64_t shiftX;  // source column = target column + shiftX
        std::int64_t shiftY;  // source row = target row + shiftY
    };

    static void Defer(Surface& target, const Surface& source, std::int64_t shiftX, std::int64_t shiftY) {
        // What was copied from the target so far keeps the target's pixels as they are now.
        if (target.deferred_ & Surface::kCopySource) CompleteFrom(target);
        if (target.deferred_ & Surface::kCopyTarget) Take(target);
        target.fill_.reset();
        All().push_back(Copy{&target, &source, shiftX, shiftY});
        target.deferred_ |= Surface::kCopyTarget;
        source.deferred_ |= Surface::kCopySource;
    }

    static std::optional<Copy> Into(const Surface& target) {
        if (!(target.deferred_ & Surface::kCopyTarget)) return std::nullopt;
        for (const Copy& copy : All()) {
            if (copy.target == &target) return copy;
        }
        return std::nullopt;
    }

    static void CompleteInto(const Surface& target) {
        if (std::optional<Copy> copy = Take(target)) Materialise(*copy);
    }

    // Every copy taken from `source` gets its pixels now, before the source changes.
    static void CompleteFrom(const Surface& source) {
        std::vector<Copy> copies;
        auto& all = All();
        for (auto it = all.begin(); it != all.end();) {
            if (it->source == &source) {
                it->target->deferred_ &= static_cast<std::uint8_t>(~Surface::kCopyTarget);
                copies.push_back(*it);
                it = all.erase(it);
            } else {
                ++it;
            }
        }
        source.deferred_ &= static_cast<std::uint8_t>(~Surface::kCopySource);
        for (const Copy& copy : copies) Materialise(copy);
    }

    // The copy into a target that goes away or whose content is replaced.
    static std::optional<Copy> Take(const Surface& target) {
        auto& all = All();
        auto it = std::find_if(all.begin(), all.end(), [&](const Copy& c) { return c.target == &target; });
        target.deferred_ &= static_cast<std::uint8_t>(~Surface::kCopyTarget);
        if (it == all.end()) return std::nullopt;
        const Copy copy = *it;
        all.erase(it);
        const bool sourceStillCopied =
            std::any_of(all.begin(), all.end(), [&](const Copy& c) { return c.source == copy.source; });
        if (!sourceStillCopied) copy.source->deferred_ &= static_cast<std::uint8_t>(~Surface::kCopySource);
        return copy;
    }

private:
    static std::vector<Copy>& All() {
        static std::vector<Copy> copies;
        return copies;
    }

    static void Materialise(const Copy& copy);
};

}  // namespace platform::gdi

namespace {

void Store32(BYTE* p, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    std::memcpy(p, &v, 4);
}

// Pixels as 24-bit DIB bytes blue, green, red: four 0x00RRGGBB pixels make three little-endian
// words, so a row takes three stores per four pixels instead of twelve.
void PackRgb24RowScalar(const Pixel* in, BYTE* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, out += 12) {
        const std::uint32_t p0 = in[i] & 0x00FFFFFF;
        const std::uint32_t p1 = in[i + 1] & 0x00FFFFFF;
        const std::uint32_t p2 = in[i + 2] & 0x00FFFFFF;
        const std::uint32_t p3 = in[i + 3] & 0x00FFFFFF;
        Store32(out, p0 | (p1 << 24));
        Store32(out + 4, (p1 >> 8) | (p2 << 16));
        Store32(out + 8, (p2 >> 16) | (p3 << 8));
    }
    for (; i < count; ++i, out += 3) {
        out[0] = static_cast<BYTE>(PixelBlue(in[i]));
        out[1] = static_cast<BYTE>(PixelGreen(in[i]));
        out[2] = static_cast<BYTE>(PixelRed(in[i]));
    }
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels at a time: each group of four loses its fourth bytes in one shuffle, and the
// four 12-byte groups are joined into three 16-byte stores.
__attribute__((target("ssse3"))) void PackRgb24RowSsse3(const Pixel* in, BYTE* out, std::size_t count) {
    const __m128i dropFourthBytes = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16, out += 48) {
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), dropFourthBytes);
        const __m128i b =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 4)), dropFourthBytes);
        const __m128i c =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)), dropFourthBytes);
        const __m128i d =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 12)), dropFourthBytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16),
                         _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32),
                         _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    PackRgb24RowScalar(in + i, out, count - i);
}
#endif

using PackRow = void (*)(const Pixel*, BYTE*, std::size_t);

PackRow ChoosePackRgb24Row() {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("ssse3")) return PackRgb24RowSsse3;
#endif
    return PackRgb24RowScalar;
}

void PackRgb24Row(const Pixel* in, BYTE* out, std::size_t count) {
    static const PackRow pack = ChoosePackRgb24Row();
    pack(in, out, count);
}

void PackRgb32Row(const Pixel* in, BYTE* out, std::size_t count) {
    for (std::size_t x = 0; x < count; ++x) Store32(out + 4 * x, in[x] & 0x00FFFFFF);
}

// Columns [left, right) of a row copied from `source`'s row `sy`, shifted by `shiftX`: what
// lies outside the source reads as black.
void CopyRowSpan(Pixel* out, std::int64_t left, std::int64_t right, const Surface* source, std::int64_t sy,
                 std::int64_t shiftX) {
    if (!source || sy < 0 || sy >= source->Height()) {
        std::fill(out + left, out + right, Pixel{0});
        return;
    }
    // Columns [copyBegin, copyEnd) have a source pixel.
    const std::int64_t copyBegin = std::clamp<std::int64_t>(-shiftX, left, right);
    const std::int64_t copyEnd = std::clamp<std::int64_t>(source->Width() - shiftX, copyBegin, right);
    std::fill(out + left, out + copyBegin, Pixel{0});
    if (copyEnd > copyBegin) {
        std::memcpy(out + copyBegin, source->Row(static_cast<int>(sy)) + (copyBegin + shiftX),
                    static_cast<std::size_t>(copyEnd - copyBegin) * sizeof(Pixel));
    }
    std::fill(out + copyEnd, out + right, Pixel{0});
}

// Row y of a deferred copy's content, read from its source: the source's own row where it holds
// the whole row, otherwise `scratch` filled as the copy would be.
const Pixel* DeferredRow(const DeferredCopies::Copy& copy, int width, int y, std::vector<Pixel>& scratch) {
    const std::int64_t sy = y + copy.shiftY;
    const Surface& source = *copy.source;
    if (sy >= 0 && sy < source.Height() && copy.shiftX >= 0 && copy.shiftX + width <= source.Width()) {
        return source.Row(static_cast<int>(sy)) + copy.shiftX;
    }
    scratch.resize(static_cast<std::size_t>(width));
    CopyRowSpan(scratch.data(), 0, width, &source, sy, copy.shiftX);
    return scratch.data();
}

}  // namespace

namespace platform::gdi {

void DeferredCopies::Materialise(const Copy& copy) {
    Surface& target = *copy.target;
    target.pixels_.resize(static_cast<std::size_t>(target.width_) * static_cast<std::size_t>(target.height_));
    for (int y = 0; y < target.height_; ++y) {
        Pixel* out = target.pixels_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width_);
        CopyRowSpan(out, 0, target.width_, copy.source, y + copy.shiftY, copy.shiftX);
    }
}

}  // namespace platform::gdi

namespace platform {

Surface::Surface(const Surface& other) : width_(other.width_), height_(other.height_) {
    other.CompleteCopies();
    pixels_ = other.pixels_;
    fill_ = other.fill_;
}

Surface& Surface::operator=(const Surface& other) {
    if (this == &other) return *this;
    ForgetContent();
    other.CompleteCopies();
    width_ = other.width_;
    height_ = other.height_;
    pixels_ = other.pixels_;
    fill_ = other.fill_;
    return *this;
}

Surface::Surface(Surface&& other) noexcept : width_(other.width_), height_(other.height_) {
    other.CompleteCopies();
    pixels_ = std::move(other.pixels_);
    fill_ = std::exchange(other.fill_, std::nullopt);
    other.width_ = other.height_ = 0;
}

Surface& Surface::operator=(Surface&& other) noexcept {
    if (this == &other) return *this;
    ForgetContent();
    other.CompleteCopies();
    width_ = std::exchange(other.width_, 0);
    height_ = std::exchange(other.height_, 0);
    pixels_ = std::move(other.pixels_);
    other.pixels_.clear();
    fill_ = std::exchange(other.fill_, std::nullopt);
    return *this;
}

Surface::~Surface() { ForgetContent(); }

void Surface::ForgetContent() const {
    // The copies taken from this surface keep its pixels; a copy into it is of no more use.
    if (deferred_ & kCopySource) gdi::DeferredCopies::CompleteFrom(*this);
    if (deferred_ & kCopyTarget) gdi::DeferredCopies::Take(*this);
}

void Surface::CompleteCopies() const {
    if (deferred_ & kCopySource) gdi::DeferredCopies::CompleteFrom(*this);
    if (deferred_ & kCopyTarget) gdi::DeferredCopies::CompleteInto(*this);
}

void Surface::Complete() const {
    CompleteCopies();
    if (fill_) {
        pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), *fill_);
        fill_.reset();
    }
}

}  // namespace platform

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height) {
    if (!LookupDC(hdc) || width <= 0 || height <= 0) return nullptr;
    // A bitmap is limited as the screen's own pixels are: well beyond any page of this program.
    constexpr long long kMaxPixels = 1LL << 28;
    if (static_cast<long long>(width) * height > kMaxPixels) return nullptr;
    BitmapObject bitmap;
    bitmap.surface.Resize(width, height, 0);
    return AddBitmapObject(std::move(bitmap));
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xSrc, int ySrc, DWORD rop) {
    DeviceContext* d = LookupDC(dst);
    DeviceContext* s = LookupDC(src);
    if (!d || !s || rop != SRCCOPY || !d->surface) return FALSE;
    if (width <= 0 || height <= 0) return TRUE;

    // Only the destination pixels that are visible are touched: the clip rectangles, cut to the
    // target rectangle and the surface, a row span at a time.
    Surface& target = *d->surface;
    const std::int64_t left = static_cast<std::int64_t>(d->originX) + x;
    const std::int64_t top = static_cast<std::int64_t>(d->originY) + y;
    const auto clampToSurface = [](std::int64_t v, int limit) {
        return static_cast<LONG>(std::clamp<std::int64_t>(v, 0, limit));
    };
    Region visible = d->clip;
    visible.IntersectWith(RECT{clampToSurface(left, target.Width()), clampToSurface(top, target.Height()),
                               clampToSurface(left + width, target.Width()),
                               clampToSurface(top + height, target.Height())});
    if (visible.IsEmpty()) return TRUE;

    // The source is read from its own surface only: what lies outside the source context's
    // surface reads as black, and nothing of another window is ever read.
    const std::int64_t shiftX = static_cast<std::int64_t>(s->originX) + xSrc - left;
    const std::int64_t shiftY = static_cast<std::int64_t>(s->originY) + ySrc - top;

    // A whole memory bitmap filled from another surface holds the copy deferred.
    const bool wholeTarget = visible.Rects().size() == 1 && visible.Rects().front().left == 0 &&
        visible.Rects().front().top == 0 && visible.Rects().front().right == target.Width() &&
        visible.Rects().front().bottom == target.Height();
    if (d->memory && wholeTarget && s->surface && s->surface != &target) {
        DeferredCopies::Defer(target, *s->surface, shiftX, shiftY);
        return TRUE;
    }

    // Copying within one surface reads the pixels as they were before the copy began.
    std::optional<Surface> before;
    const Surface* source = s->surface;
    if (source == d->surface) source = &before.emplace(*source);
    for (const RECT& r : visible.Rects()) {
        for (LONG dy = r.top; dy < r.bottom; ++dy)
            CopyRowSpan(target.Row(dy), r.left, r.right, source, dy + shiftY, shiftX);
    }
    return TRUE;
}

int GetDIBits(HDC hdc, HBITMAP bitmap, UINT startScan, UINT scanLines, LPVOID bits, BITMAPINFO* info, UINT usage) {
    BitmapObject* b = LookupBitmap(bitmap);
    if (!LookupDC(hdc) || !b || !info || usage != DIB_RGB_COLORS) return 0;
    // The header may sit at any address (a file buffer 14 bytes in), so it is copied out and back.
    BITMAPINFOHEADER h;
    std::memcpy(&h, info, sizeof h);
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return 0;
    if (h.biBitCount != 24 && h.biBitCount != 32) return 0;
    const Surface& surface = b->surface;
    const int width = surface.Width();
    const int height = surface.Height();
    if (h.biWidth != width || h.biHeight == 0) return 0;
    const bool bottomUp = h.biHeight > 0;
    const std::size_t bytesPerPixel = h.biBitCount / 8;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * bytesPerPixel;
    const std::size_t rowSize = (rowBytes + 3) / 4 * 4;
    h.biSizeImage = static_cast<DWORD>(rowSize * static_cast<std::size_t>(height));
    std::memcpy(info, &h, sizeof h);
    if (!bits) return height;
    const UINT first = std::min<UINT>(startScan, static_cast<UINT>(height));
    const UINT count = std::min<UINT>(scanLines, static_cast<UINT>(height) - first);
    const PackRow pack = bytesPerPixel == 4 ? PackRgb32Row : PackRgb24Row;
    // A bitmap holding a deferred copy is converted from the copy's source, in the one pass.
    const std::optional<DeferredCopies::Copy> deferred = DeferredCopies::Into(surface);
    std::vector<Pixel> scratch;
    auto* out = static_cast<BYTE*>(bits);
    for (UINT i = 0; i < count; ++i) {
        // Scan line 0 is the bottom row of a bottom-up DIB.
        const UINT scan = first + i;
        const int y = bottomUp ? height - 1 - static_cast<int>(scan) : static_cast<int>(scan);
        const Pixel* src = deferred ? DeferredRow(*deferred, width, y, scratch) : surface.Row(y);
        BYTE* row = out + static_cast<std::size_t>(i) * rowSize;
        pack(src, row, static_cast<std::size_t>(width));
        std::memset(row + rowBytes, 0, rowSize - rowBytes);
    }
    return static_cast<int>(count);
}
