// Drawing objects and device contexts: the handle tables and the plain drawing calls.
#include <algorithm>
#include <utility>
#include <variant>

#include "platform/base/handle_table.h"
#include "platform/gdi/gdi_internal.h"

namespace platform::gdi {

namespace {

using GdiObject = std::variant<FontObject, BrushObject, BitmapObject>;

// The table is made on first use as a function-local static; fonts, brushes and bitmaps all share
// it, so one handle space covers every drawing object.
HandleTable<GdiObject>& Objects() {
    static HandleTable<GdiObject> table(0x47);
    return table;
}

// Device contexts are kept in a table of their own, and LookupDC searches only this one.
HandleTable<DeviceContext>& Contexts() {
    static HandleTable<DeviceContext> table(0x44);
    return table;
}

// Null both for a handle the table doesn't know and for one holding another kind of object, which
// is how SelectObject and DeleteObject tell the kinds apart.
template <class T>
T* LookupAs(HGDIOBJ obj) {
    GdiObject* o = Objects().Find(HandleValue(obj));
    return o ? std::get_if<T>(o) : nullptr;
}

// The table takes ownership of the heap copy; the handle stays valid until Remove.
HGDIOBJ AddObject(GdiObject object) {
    return HandleCast<HGDIOBJ>(Objects().Add(std::make_unique<GdiObject>(std::move(object))));
}

}  // namespace

DeviceContext* LookupDC(HDC hdc) { return Contexts().Find(HandleValue(hdc)); }
// Counts both tables, stock objects included once they have been made.
std::size_t LiveObjectCount() { return Objects().Size() + Contexts().Size(); }
FontObject* LookupFont(HGDIOBJ obj) { return LookupAs<FontObject>(obj); }
BrushObject* LookupBrush(HGDIOBJ obj) { return LookupAs<BrushObject>(obj); }
BitmapObject* LookupBitmap(HGDIOBJ obj) { return LookupAs<BitmapObject>(obj); }

HGDIOBJ AddFontObject(FontObject font) { return AddObject(std::move(font)); }
HGDIOBJ AddBitmapObject(BitmapObject bitmap) { return AddObject(std::move(bitmap)); }

// COLORREF keeps red in its low byte (0x00BBGGRR) while a Pixel keeps it high (0x00RRGGBB), so the
// channels are reordered: RGB(10, 36, 106) becomes the pixel 0x000A246A and back.
Pixel PixelFromColorRef(COLORREF c) { return PixelFromRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF ColorRefFromPixel(Pixel p) { return RGB(PixelRed(p), PixelGreen(p), PixelBlue(p)); }

// Window contexts start with the stock system font selected, so text can be drawn before any
// SelectObject; the brush is left at its default.
HDC CreateSurfaceDC(HWND window, Surface* surface, int originX, int originY, const Region& clip) {
    auto dc = std::make_unique<DeviceContext>();
    dc->window = window;
    dc->surface = surface;
    dc->originX = originX;
    dc->originY = originY;
    dc->clip = clip;
    dc->font = StockSystemFont();
    return HandleCast<HDC>(Contexts().Add(std::move(dc)));
}

void DestroyDC(HDC hdc) {
    DeviceContext* dc = LookupDC(hdc);
    if (!dc) return;
    // Releasing the bitmap first lets DeleteObject delete it afterwards, since DeleteObject
    // refuses a bitmap that is still selected.
    if (BitmapObject* bmp = LookupBitmap(dc->bitmap)) bmp->selectedInto = nullptr;
    Contexts().Remove(HandleValue(hdc));
}

// The contexts stay valid handles but lose their surface and clip, so each drawing call on them
// then draws nothing instead of touching the window's pixels.
void DetachWindowDCs(HWND window) {
    Contexts().ForEach([&](std::uintptr_t, DeviceContext& dc) {
        if (dc.window == window) {
            dc.surface = nullptr;
            dc.clip.Clear();
        }
    });
}

}  // namespace platform::gdi

using namespace platform;
using namespace platform::gdi;

namespace {

// The bitmap every memory context holds until another is selected, as the platform gives it
// one: selecting the handle the first SelectObject returns deselects the program's bitmap, so
// that the bitmap can be deleted. Drawing into a context holding it draws nothing.
HGDIOBJ StockBitmap() {
    // Made once and flagged stock, so DeleteObject leaves it in place and SelectObject lets any
    // number of memory contexts hold it.
    static const HGDIOBJ bitmap = [] {
        BitmapObject stock;
        stock.surface.Resize(1, 1, 0);
        stock.stock = true;
        return AddBitmapObject(std::move(stock));
    }();
    return bitmap;
}

}  // namespace

// The reference context is not looked at. The new context has no surface until a bitmap other than
// the stock one is selected.
HDC CreateCompatibleDC(HDC) {
    HDC hdc = CreateSurfaceDC(nullptr, nullptr, 0, 0, Region{});
    DeviceContext* dc = LookupDC(hdc);
    dc->memory = true;
    dc->bitmap = StockBitmap();
    return hdc;
}

BOOL DeleteDC(HDC hdc) {
    DeviceContext* dc = LookupDC(hdc);
    // Only memory contexts are deleted here; a window's context gets FALSE.
    if (!dc || !dc->memory) return FALSE;
    DestroyDC(hdc);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj) {
    DeviceContext* dc = LookupDC(hdc);
    if (!dc) return nullptr;
    // Fonts and brushes go into any context and hand back the previous handle; they are not
    // tracked against other contexts.
    if (LookupFont(obj)) {
        HGDIOBJ old = dc->font;
        dc->font = obj;
        return old;
    }
    if (LookupBrush(obj)) {
        HGDIOBJ old = dc->brush;
        dc->brush = obj;
        return old;
    }
    if (BitmapObject* bmp = LookupBitmap(obj)) {
        // A bitmap is refused by a window context and, unless it is stock, by a second memory
        // context while another holds it; reselecting it into the context that already holds it
        // succeeds.
        if (!dc->memory) return nullptr;
        if (!bmp->stock && bmp->selectedInto && bmp->selectedInto != hdc) return nullptr;
        HGDIOBJ old = dc->bitmap;
        // Clearing the old bitmap's owner lets the caller delete it or select it elsewhere once
        // this call returns its handle.
        if (BitmapObject* previous = LookupBitmap(old)) previous->selectedInto = nullptr;
        dc->bitmap = obj;
        // The stock bitmap leaves the context without a surface, so drawing stops; a real bitmap
        // becomes the surface, clipped to its full size.
        if (bmp->stock) {
            dc->surface = nullptr;
            dc->clip.Clear();
        } else {
            bmp->selectedInto = hdc;
            dc->surface = &bmp->surface;
            dc->clip = Region(RECT{0, 0, bmp->surface.Width(), bmp->surface.Height()});
        }
        return old;
    }
    // A handle of no known kind selects nothing and returns null.
    return nullptr;
}

BOOL DeleteObject(HGDIOBJ obj) {
    // Stock brushes, the two stock fonts and the stock bitmap report success but stay in the
    // table, so later selections of them keep working.
    if (BrushObject* brush = LookupBrush(obj); brush && brush->stock) return TRUE;
    if (obj == StockSystemFont() || obj == StockDialogFont()) return TRUE;
    if (BitmapObject* bmp = LookupBitmap(obj); bmp && bmp->stock) return TRUE;
    // A bitmap still selected into a context can't be deleted. A deleted font still selected
    // leaves its handle in the context, and text there falls back to the system font because the
    // lookup fails.
    if (BitmapObject* bmp = LookupBitmap(obj); bmp && bmp->selectedInto) return FALSE;
    return Objects().Remove(HandleValue(obj)) ? TRUE : FALSE;
}

// Not stock, so DeleteObject removes it.
HBRUSH CreateSolidBrush(COLORREF color) { return AddObject(BrushObject{color, false}); }

// Fixed colours; any index not listed is black.
DWORD GetSysColor(int index) {
    switch (index) {
        case COLOR_WINDOW: return RGB(255, 255, 255);
        case COLOR_WINDOWFRAME:
        case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
        case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
        case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
        case COLOR_INACTIVECAPTION: return RGB(128, 128, 128);
        case COLOR_INACTIVECAPTIONTEXT: return RGB(212, 208, 200);
        case COLOR_HIGHLIGHT: return RGB(10, 36, 106);
        case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
        case COLOR_BTNFACE: return RGB(212, 208, 200);
        case COLOR_BTNSHADOW:
        case COLOR_GRAYTEXT: return RGB(128, 128, 128);
        case COLOR_BTNTEXT: return RGB(0, 0, 0);
        case COLOR_BTNHIGHLIGHT: return RGB(255, 255, 255);
        case COLOR_3DDKSHADOW: return RGB(64, 64, 64);
        case COLOR_3DLIGHT: return RGB(212, 208, 200);
        default: return RGB(0, 0, 0);
    }
}

HBRUSH GetSysColorBrush(int index) {
    // One stock brush per system colour, made on first use.
    static HBRUSH brushes[32] = {};
    // Only indices 0 to 31 have a slot; each brush is made once and marked stock, so DeleteObject
    // on it does nothing.
    if (index < 0 || index >= 32) return nullptr;
    if (!brushes[index]) brushes[index] = AddObject(BrushObject{GetSysColor(index), true});
    return brushes[index];
}

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    DeviceContext* dc = LookupDC(hdc);
    BrushObject* b = LookupBrush(brush);
    // A context without a surface returns 0, just as a bad handle does.
    if (!dc || !rect || !b || !dc->surface) return 0;
    const Pixel p = PixelFromColorRef(b->color);
    // The rectangle is in the context's coordinates: it is moved by the origin, then cut to the
    // surface and the clip, with right and bottom exclusive. Example: origin (10, 5) and rect {0,
    // 0, 4, 2} fill x 10 to 13 on rows 5 and 6.
    Region area(RectOffset(*rect, dc->originX, dc->originY));
    area.IntersectWith(RECT{0, 0, dc->surface->Width(), dc->surface->Height()});
    area.IntersectWith(dc->clip);
    for (const RECT& r : area.Rects()) {
        for (int y = r.top; y < r.bottom; ++y)
            std::fill(dc->surface->Row(y) + r.left, dc->surface->Row(y) + r.right, p);
    }
    // Reports success even when the clip left nothing to fill.
    return 1;
}

COLORREF SetTextColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = LookupDC(hdc);
    // 0xFFFFFFFF is the invalid-colour result for an unknown context, as in the getters below.
    if (!dc) return 0xFFFFFFFF;
    return std::exchange(dc->textColor, color);
}

COLORREF SetBkColor(HDC hdc, COLORREF color) {
    DeviceContext* dc = LookupDC(hdc);
    if (!dc) return 0xFFFFFFFF;
    return std::exchange(dc->bkColor, color);
}

int SetBkMode(HDC hdc, int mode) {
    DeviceContext* dc = LookupDC(hdc);
    // Any other mode is refused with 0 and leaves the mode as it was.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(dc->bkMode, mode);
}

COLORREF GetTextColor(HDC hdc) {
    DeviceContext* dc = LookupDC(hdc);
    return dc ? dc->textColor : 0xFFFFFFFF;
}

COLORREF GetBkColor(HDC hdc) {
    DeviceContext* dc = LookupDC(hdc);
    return dc ? dc->bkColor : 0xFFFFFFFF;
}

int GetBkMode(HDC hdc) {
    DeviceContext* dc = LookupDC(hdc);
    return dc ? dc->bkMode : 0;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
    DeviceContext* dc = LookupDC(hdc);
    if (!dc || !dc->surface) return 0xFFFFFFFF;
    const int sx = x + dc->originX;
    const int sy = y + dc->originY;
    // A point outside the surface or the clip fails with the invalid-colour value; on success the
    // requested colour is returned as given.
    if (!dc->surface->Contains(sx, sy) || !dc->clip.Contains(sx, sy)) return 0xFFFFFFFF;
    dc->surface->Set(sx, sy, PixelFromColorRef(color));
    return color;
}

COLORREF GetPixel(HDC hdc, int x, int y) {
    DeviceContext* dc = LookupDC(hdc);
    if (!dc || !dc->surface) return 0xFFFFFFFF;
    const int sx = x + dc->originX;
    const int sy = y + dc->originY;
    if (!dc->surface->Contains(sx, sy) || !dc->clip.Contains(sx, sy)) return 0xFFFFFFFF;
    return ColorRefFromPixel(dc->surface->At(sx, sy));
}
