// Paint: update regions and the WM_PAINT made from them, drawing contexts on a top-level
// window's surface, and presenting what changed.
#include <algorithm>
#include <vector>

#include "platform/gdi/gdi_internal.h"
#include "platform/windows/message_state.h"

namespace platform::win {

namespace {

// The rectangle is clipped to the client area first; an empty result stops the recursion for this
// window and its children.
void InvalidateTree(Window& w, const RECT& clientRect, bool erase) {
    RECT client{0, 0, w.ClientWidth(), w.ClientHeight()};
    RECT r = RectIntersection(clientRect, client);
    if (RectIsEmpty(r)) return;
    w.update.Add(r);
    if (erase) w.erasePending = true;
    // WS_CLIPCHILDREN keeps the region off the children, which then keep their own update regions.
    if (w.style & WS_CLIPCHILDREN) return;
    for (HWND childHandle : w.children) {
        Window* child = Find(childHandle);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        // The child's client area in the parent's client coordinates.
        const int ox = child->rect.left + child->clientInset.left;
        const int oy = child->rect.top + child->clientInset.top;
        InvalidateTree(*child, RectOffset(r, -ox, -oy), erase);
        // A region touching the child's window rectangle also marks its border for repainting at
        // its next BeginPaint.
        if (!RectIsEmpty(RectIntersection(r, child->rect))) child->nonClientPending = true;
    }
}

}  // namespace

// The first window, parents before children, that waits for a paint.
HWND FindWindowToPaint() {
    // Windows come in the order of AllWindows, so parents are found before their children.
    for (HWND hwnd : AllWindows()) {
        Window* w = Find(hwnd);
        // A window whose paint handler opened a nested loop (a message box) isn't asked to
        // paint again from inside it; its region waits for that handler to finish.
        if (!w || w->update.IsEmpty() || w->inPaint) continue;
        // A hidden window's pending region and erase flag are thrown away rather than kept for
        // when it is shown.
        if (!IsWindowVisible(hwnd)) {
            w->update.Clear();
            w->erasePending = false;
            continue;
        }
        return hwnd;
    }
    return nullptr;
}

// Sends WM_ERASEBKGND now for a window with a pending erase and non-empty update region, then does
// the same for every child.
void EraseNow(HWND hwnd) {
    Window* w = Find(hwnd);
    Window* top = TopLevelOf(hwnd);
    if (!w || !top || !(w->style & WS_VISIBLE)) return;
    if (w->erasePending && !w->update.IsEmpty()) {
        w->erasePending = false;
        const POINT origin = ClientOriginOnSurface(*w);
        // The clip is the update region moved onto the surface and cut to the part of the client
        // area that can be seen.
        Region clip = w->update;
        clip.Offset(origin.x, origin.y);
        clip.IntersectWith(VisibleClientOnSurface(*w));
        HDC hdc = gdi::CreateSurfaceDC(hwnd, top->surface.get(), origin.x, origin.y, clip);
        MarkDirty(*top, clip.Bounds());
        Deliver(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        gdi::DestroyDC(hdc);
    }
    // The child list is copied because erase handlers may create or destroy windows.
    for (HWND child : std::vector<HWND>(w->children)) EraseNow(child);
}

// The dirty area is one bounding rectangle: (0,0,10,10) and (50,50,60,60) grow it to (0,0,60,60).
void MarkDirty(Window& top, const RECT& r) {
    if (RectIsEmpty(r)) return;
    if (RectIsEmpty(top.dirty)) {
        top.dirty = r;
        return;
    }
    top.dirty.left = std::min(top.dirty.left, r.left);
    top.dirty.top = std::min(top.dirty.top, r.top);
    top.dirty.right = std::max(top.dirty.right, r.right);
    top.dirty.bottom = std::max(top.dirty.bottom, r.bottom);
}

void PresentAll() {
    display::Display* d = display::CurrentDisplay();
    for (HWND hwnd : TopLevelWindows()) {
        Window* w = Find(hwnd);
        if (!w || !w->surface || RectIsEmpty(w->dirty)) continue;
        // The frame is repainted only for windows that also have something dirty.
        if (w->nonClientPending) PaintNonClient(*w);
        if (d && w->native) d->Present(w->native, *w->surface, w->dirty);
        // The dirty area is cleared even without a display or native window, so it never grows
        // unbounded.
        w->dirty = RECT{};
    }
}

}  // namespace platform::win

using namespace platform;
using namespace platform::win;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    // A null rectangle means the whole client area.
    InvalidateTree(*w, rect ? *rect : RECT{0, 0, w->ClientWidth(), w->ClientHeight()}, erase != FALSE);
    return TRUE;
}

BOOL ValidateRect(HWND hwnd, const RECT* rect) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (rect) {
        w->update.Subtract(*rect);
    } else {
        w->update.Clear();
    }
    // The erase flag goes only once the region is empty; a partial validation keeps it.
    if (w->update.IsEmpty()) w->erasePending = false;
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    if (rect) *rect = w->update.Bounds();
    return w->update.IsEmpty() ? FALSE : TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    Window* w = Find(hwnd);
    Window* top = TopLevelOf(hwnd);
    if (!w || !top || !paint) return nullptr;
    const POINT origin = ClientOriginOnSurface(*w);
    Region clip = w->update;
    clip.Offset(origin.x, origin.y);
    clip.IntersectWith(VisibleClientOnSurface(*w));
    // rcPaint is the update region's bounds in client coordinates, before clipping to what is
    // visible.
    paint->rcPaint = w->update.Bounds();
    const bool erase = w->erasePending;
    // The region is taken before any handler runs, so invalidations made while painting produce a
    // new WM_PAINT.
    w->update.Clear();
    w->erasePending = false;
    if (w->nonClientPending && !w->IsTopLevel()) {
        w->nonClientPending = false;
        // A child's pending border is painted before its client area.
        Deliver(hwnd, WM_NCPAINT, 1, 0);
    }
    HDC hdc = gdi::CreateSurfaceDC(hwnd, top->surface.get(), origin.x, origin.y, clip);
    MarkDirty(*top, clip.Bounds());
    paint->hdc = hdc;
    paint->fErase = TRUE;
    // fErase stays TRUE unless an erase was pending and the WM_ERASEBKGND handler returned
    // nonzero.
    if (erase) paint->fErase = Deliver(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (!paint) return FALSE;
    gdi::DestroyDC(paint->hdc);
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    Window* w = Find(hwnd);
    Window* top = TopLevelOf(hwnd);
    if (!w || !top) return nullptr;
    const POINT origin = ClientOriginOnSurface(*w);
    const RECT visible = VisibleClientOnSurface(*w);
    // The whole visible client area is marked dirty up front, since anything drawn through this
    // context is presented.
    MarkDirty(*top, visible);
    return gdi::CreateSurfaceDC(hwnd, top->surface.get(), origin.x, origin.y, Region(visible));
}

int ReleaseDC(HWND, HDC hdc) {
    gdi::DeviceContext* dc = gdi::LookupDC(hdc);
    // Memory contexts are refused and left alive.
    if (!dc || dc->memory) return 0;
    gdi::DestroyDC(hdc);
    return 1;
}
