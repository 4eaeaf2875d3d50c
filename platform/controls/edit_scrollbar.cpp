/*
 * Lays out, hit-tests and paints the vertical scroll bar of an edit box in the classic look.
 * LayOutScrollBar turns a scroll state into rectangles, and HitScrollBar and FirstLineForThumb
 * read those rectangles back, so they need a layout made from the current first, visible and total
 * values. DrawScrollBar paints such a layout with at most one part shown pressed.
 */
#include "platform/controls/edit_scrollbar.h"

#include <algorithm>

#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_internal.h"

namespace platform::controls::edit {

namespace {

// Colours are read at each paint, so a changed system colour shows on the next one.
Pixel Sys(int index) { return gdi::PixelFromColorRef(GetSysColor(index)); }

// Moves r from client coordinates by the origin and fills it through the clip; empty rectangles,
// like the thumb of a bar with nothing to scroll, are skipped.
void Fill(Surface& s, const Region& clip, POINT o, const RECT& r, Pixel color) {
    if (RectIsEmpty(r)) return;
    fonts::FillClipped(s, clip, o.x + r.left, o.y + r.top, o.x + r.right, o.y + r.bottom, color);
}

// A push-button face: raised two-pixel edge, or a flat dark frame while pressed.
void ButtonFace(Surface& s, const Region& clip, POINT o, const RECT& r, bool pressed) {
    Fill(s, clip, o, r, Sys(COLOR_BTNFACE));
    if (pressed) {
        const Pixel shadow = Sys(COLOR_BTNSHADOW);
        Fill(s, clip, o, RECT{r.left, r.top, r.right, r.top + 1}, shadow);
        Fill(s, clip, o, RECT{r.left, r.bottom - 1, r.right, r.bottom}, shadow);
        Fill(s, clip, o, RECT{r.left, r.top, r.left + 1, r.bottom}, shadow);
        Fill(s, clip, o, RECT{r.right - 1, r.top, r.right, r.bottom}, shadow);
        return;
    }
    // Raised edge: the top and left lines stop short of the far corners, so the dark bottom and
    // right lines own those corners.
    Fill(s, clip, o, RECT{r.left, r.top, r.right - 1, r.top + 1}, Sys(COLOR_3DLIGHT));
    Fill(s, clip, o, RECT{r.left, r.top, r.left + 1, r.bottom - 1}, Sys(COLOR_3DLIGHT));
    Fill(s, clip, o, RECT{r.left + 1, r.top + 1, r.right - 2, r.top + 2}, Sys(COLOR_BTNHIGHLIGHT));
    Fill(s, clip, o, RECT{r.left + 1, r.top + 1, r.left + 2, r.bottom - 2}, Sys(COLOR_BTNHIGHLIGHT));
    Fill(s, clip, o, RECT{r.left, r.bottom - 1, r.right, r.bottom}, Sys(COLOR_3DDKSHADOW));
    Fill(s, clip, o, RECT{r.right - 1, r.top, r.right, r.bottom}, Sys(COLOR_3DDKSHADOW));
    Fill(s, clip, o, RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, Sys(COLOR_BTNSHADOW));
    Fill(s, clip, o, RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 1}, Sys(COLOR_BTNSHADOW));
}

// A solid triangle of four rows, pointing up or down, centred in `r`.
void Arrow(Surface& s, const Region& clip, POINT o, const RECT& r, bool up, bool enabled, bool pressed) {
    // A pressed button moves its arrow one pixel right and down, with the sunken face.
    const int shift = pressed ? 1 : 0;
    const int cx = (r.left + r.right) / 2 + shift;
    const int top = (r.top + r.bottom) / 2 - 2 + shift;
    auto rows = [&](int dx, int dy, Pixel color) {
        for (int i = 0; i < 4; ++i) {
            // Half-width i pointing up, 3 - i pointing down, so the rows are 1, 3, 5 and 7 pixels
            // wide from tip to base.
            const int half = up ? i : 3 - i;
            Fill(s, clip, o, RECT{cx - half + dx, top + i + dy, cx + half + 1 + dx, top + i + 1 + dy}, color);
        }
    };
    if (enabled) {
        rows(0, 0, Sys(COLOR_BTNTEXT));
    } else {
        // The highlight copy one pixel down and right, under the gray one, gives the etched look.
        rows(1, 1, Sys(COLOR_BTNHIGHLIGHT));
        rows(0, 0, Sys(COLOR_GRAYTEXT));
    }
}

}  // namespace

// A bar 17 wide and 100 high gets 17-pixel arrows and a 66-pixel track. With 10 of 40 lines
// visible the thumb is 16 pixels, and a range of 30 lines over 50 pixels of travel puts first = 15
// at 25 pixels down the track.
ScrollBarLayout LayOutScrollBar(const RECT& bar, std::size_t first, std::size_t visible, std::size_t total) {
    ScrollBarLayout l;
    l.bar = bar;
    const int height = std::max(0, static_cast<int>(bar.bottom - bar.top));
    // Arrows are square but shrink to half the height each on a short bar, so they never overlap.
    const int arrow = std::min(static_cast<int>(bar.right - bar.left), height / 2);
    l.up = RECT{bar.left, bar.top, bar.right, bar.top + arrow};
    l.down = RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    l.track = RECT{bar.left, l.up.bottom, bar.right, l.down.top};
    l.scrollable = total > visible;
    const int trackLength = static_cast<int>(l.track.bottom - l.track.top);
    if (!l.scrollable || trackLength < kMinimumThumb) return l;
    const long double share = static_cast<long double>(visible) / static_cast<long double>(total);
    const int thumb = std::clamp(static_cast<int>(share * trackLength), kMinimumThumb, trackLength);
    const std::size_t range = total - visible;
    const int travel = trackLength - thumb;
    const int offset = static_cast<int>(
        static_cast<long double>(std::min(first, range)) * travel / static_cast<long double>(range) + 0.5L);
    l.thumb = RECT{bar.left, l.track.top + offset, bar.right, l.track.top + offset + thumb};
    return l;
}

// Arrows are tested before the thumb, so a point in the track of a bar without a thumb hits
// nothing.
ScrollPart HitScrollBar(const ScrollBarLayout& l, int x, int y) {
    if (!RectContains(l.bar, x, y)) return ScrollPart::None;
    if (RectContains(l.up, x, y)) return ScrollPart::LineUp;
    if (RectContains(l.down, x, y)) return ScrollPart::LineDown;
    if (RectIsEmpty(l.thumb)) return ScrollPart::None;
    if (y < l.thumb.top) return ScrollPart::PageUp;
    if (y >= l.thumb.bottom) return ScrollPart::PageDown;
    return ScrollPart::Thumb;
}

std::size_t FirstLineForThumb(const ScrollBarLayout& l, int thumbTop, std::size_t visible, std::size_t total) {
    if (!l.scrollable || RectIsEmpty(l.thumb)) return 0;
    const int travel = static_cast<int>((l.track.bottom - l.track.top) - (l.thumb.bottom - l.thumb.top));
    if (travel <= 0) return 0;
    const int offset = std::clamp(thumbTop - static_cast<int>(l.track.top), 0, travel);
    const std::size_t range = total - visible;
    return static_cast<std::size_t>(static_cast<long double>(offset) * range / travel + 0.5L);
}

void DrawScrollBar(Surface& s, const Region& clip, POINT o, const ScrollBarLayout& l, ScrollPart pressed) {
    // The track is the light checker the classic look uses, here as its average colour.
    const Pixel face = Sys(COLOR_BTNFACE);
    const Pixel light = Sys(COLOR_BTNHIGHLIGHT);
    // Each channel is halved after its low bit is cleared, so no half carries into the next
    // channel: 0xC0C0C0 and 0xFFFFFF give 0x606060 + 0x7F7F7F = 0xDFDFDF.
    const Pixel track = (((face & 0xFEFEFE) >> 1) + ((light & 0xFEFEFE) >> 1)) | (face & 0xFF000000);
    Fill(s, clip, o, l.track, track);
    if (pressed == ScrollPart::PageUp)
        Fill(s, clip, o, RECT{l.track.left, l.track.top, l.track.right, l.thumb.top}, Sys(COLOR_3DDKSHADOW));
    if (pressed == ScrollPart::PageDown)
        Fill(s, clip, o, RECT{l.track.left, l.thumb.bottom, l.track.right, l.track.bottom}, Sys(COLOR_3DDKSHADOW));
    ButtonFace(s, clip, o, l.up, pressed == ScrollPart::LineUp);
    ButtonFace(s, clip, o, l.down, pressed == ScrollPart::LineDown);
    // Both arrows go gray when there is nothing to scroll.
    Arrow(s, clip, o, l.up, true, l.scrollable, pressed == ScrollPart::LineUp);
    Arrow(s, clip, o, l.down, false, l.scrollable, pressed == ScrollPart::LineDown);
    if (!RectIsEmpty(l.thumb)) ButtonFace(s, clip, o, l.thumb, false);
}

}  // namespace platform::controls::edit
