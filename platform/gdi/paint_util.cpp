/*
 * Draws frames, 3-D edges and focus rectangles through the context's own calls. Each frame or edge
 * strip is a one-pixel-thick FillRect with a throw-away solid brush, so origin and clip apply as
 * for FillRect, while the focus rectangle flips pixels directly on the surface inside the
 * context's clip.
 */
#include "platform/gdi/paint_util.h"

#include "platform/gdi/gdi_internal.h"

namespace platform::gdi {

namespace {

// The "line" is a rectangle with exclusive right and bottom; callers pass one-pixel-thick ones,
// each with its own brush made and deleted.
void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    RECT r{x0, y0, x1, y1};
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

}  // namespace

void FrameRectColor(HDC dc, const RECT& r, COLORREF color) {
    // The four one-pixel strips lie inside `r` and overlap at the corners.
    if (RectIsEmpty(r)) return;
    Line(dc, r.left, r.top, r.right, r.top + 1, color);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom, color);
    Line(dc, r.left, r.top, r.left + 1, r.bottom, color);
    Line(dc, r.right - 1, r.top, r.right, r.bottom, color);
}

void DrawEdge3D(HDC dc, const RECT& r, bool sunken) {
    const COLORREF outerLight = GetSysColor(sunken ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
    const COLORREF outerDark = GetSysColor(sunken ? COLOR_BTNHIGHLIGHT : COLOR_3DDKSHADOW);
    const COLORREF innerLight = GetSysColor(sunken ? COLOR_3DDKSHADOW : COLOR_3DLIGHT);
    const COLORREF innerDark = GetSysColor(sunken ? COLOR_3DLIGHT : COLOR_BTNSHADOW);
    // Top and left strips stop one pixel short, so the bottom and right strips own those corners;
    // raised gives light at top-left and dark at bottom-right, and sunken swaps the colours.
    Line(dc, r.left, r.top, r.right - 1, r.top + 1, outerLight);
    Line(dc, r.left, r.top, r.left + 1, r.bottom - 1, outerLight);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom, outerDark);
    Line(dc, r.right - 1, r.top, r.right, r.bottom, outerDark);
    Line(dc, r.left + 1, r.top + 1, r.right - 2, r.top + 2, innerLight);
    Line(dc, r.left + 1, r.top + 1, r.left + 2, r.bottom - 2, innerLight);
    Line(dc, r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1, innerDark);
    Line(dc, r.right - 2, r.top + 1, r.right - 1, r.bottom - 1, innerDark);
}

void DrawFocusRectangle(HDC hdc, const RECT& r) {
    gdi::DeviceContext* dc = gdi::LookupDC(hdc);
    if (!dc || !dc->surface) return;
    auto invert = [&](int x, int y) {
        const int sx = x + dc->originX;
        const int sy = y + dc->originY;
        if (dc->surface->Contains(sx, sy) && dc->clip.Contains(sx, sy)) {
            // XOR with 0xFFFFFF inverts each colour channel, so drawing the same rectangle again
            // restores the pixels.
            dc->surface->Set(sx, sy, dc->surface->At(sx, sy) ^ 0xFFFFFF);
        }
    };
    for (int x = r.left; x < r.right; x += 2) {
        invert(x, r.top);
        invert(x, r.bottom - 1);
    }
    // The vertical pass starts two rows down and stops before the last row, skipping the rows the
    // horizontal pass has already dotted.
    for (int y = r.top + 2; y < r.bottom - 1; y += 2) {
        invert(r.left, y);
        invert(r.right - 1, y);
    }
}

}  // namespace platform::gdi
