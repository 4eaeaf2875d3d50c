// The window tree: creation and destruction, geometry, text, visibility, enabling, focus and
// capture. What is invalid and how it is painted is in paint.cpp.
#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/base/handle_table.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/pictures.h"
#include "platform/windows/window_events.h"
#include "platform/windows/window_internal.h"

namespace platform::win {

namespace {

// The handle table owns every Window. topLevels gives the order for searching and reactivation,
// and focus, capture and active are plain handles that DestroyWindow clears when their window
// goes.
struct WindowManager {
    HandleTable<Window> windows{0x57};
    std::vector<HWND> topLevels;  // in creation order
    HWND focus = nullptr;
    HWND capture = nullptr;
    HWND active = nullptr;
};

WindowManager& Manager() {
    static WindowManager manager;
    return manager;
}

// Pre-order: a window comes before its children, and the children keep their stored order; a
// handle whose window is gone is skipped together with its subtree.
void CollectTree(HWND hwnd, std::vector<HWND>& out) {
    Window* w = Find(hwnd);
    if (!w) return;
    out.push_back(hwnd);
    for (HWND child : w->children) CollectTree(child, out);
}

// Only the parent chain is followed, never owners.
bool IsDescendantOrSelf(HWND ancestor, HWND hwnd) {
    for (Window* w = Find(hwnd); w; w = Find(w->parent)) {
        if (w->handle == ancestor) return true;
    }
    return false;
}

// Is the window and every ancestor visible?
bool IsShown(const Window& w) {
    for (const Window* p = &w; p; p = Find(p->parent)) {
        if (!(p->style & WS_VISIBLE)) return false;
    }
    return true;
}

}  // namespace

Window* Find(HWND hwnd) { return hwnd ? Manager().windows.Find(HandleValue(hwnd)) : nullptr; }

// The root of the parent chain; an owned top-level window is its own root.
Window* TopLevelOf(HWND hwnd) {
    Window* w = Find(hwnd);
    while (w && w->parent) w = Find(w->parent);
    return w;
}

// Every live window, tree by tree in the creation order of the top-level windows, each parent
// before its children.
std::vector<HWND> AllWindows() {
    std::vector<HWND> out;
    for (HWND top : Manager().topLevels) CollectTree(top, out);
    return out;
}

const std::vector<HWND>& TopLevelWindows() { return Manager().topLevels; }

// Sums the window's own client inset, then, for every window that is not top-level, its rect
// offset, plus each ancestor's client inset. For example, a child at (10,20) with inset (2,2)
// inside a dialog with inset (3,22) gives (2+10+3, 2+20+22) = (15,44).
POINT ClientOriginOnSurface(const Window& w) {
    POINT p{w.clientInset.left, w.clientInset.top};
    if (w.IsTopLevel()) return p;
    p.x += w.rect.left;
    p.y += w.rect.top;
    for (const Window* parent = Find(w.parent); parent; parent = Find(parent->parent)) {
        p.x += parent->clientInset.left;
        p.y += parent->clientInset.top;
        if (!parent->IsTopLevel()) {
            p.x += parent->rect.left;
            p.y += parent->rect.top;
        }
    }
    return p;
}

// The client area on the surface, cut down by each ancestor's client area, so a child that sticks
// out of its parent keeps only the part that can show.
RECT VisibleClientOnSurface(const Window& w) {
    const POINT o = ClientOriginOnSurface(w);
    RECT r{o.x, o.y, o.x + w.ClientWidth(), o.y + w.ClientHeight()};
    for (const Window* parent = Find(w.parent); parent; parent = Find(parent->parent)) {
        const POINT po = ClientOriginOnSurface(*parent);
        r = RectIntersection(r, RECT{po.x, po.y, po.x + parent->ClientWidth(), po.y + parent->ClientHeight()});
    }
    return r;
}

// The Window is built and registered before WM_CREATE is sent. It becomes visible only afterwards
// through ShowWindow, so showing happens after the create handler has run.
HWND CreateWindowFromParams(CreateParams params) {
    auto owned = std::make_unique<Window>();
    Window& w = *owned;
    w.className = std::move(params.className);
    w.text = std::move(params.text);
    w.style = params.style;
    w.exStyle = params.exStyle;
    w.id = params.id;
    w.parent = params.parent;
    w.owner = params.owner;
    w.classProc = std::move(params.classProc);
    w.font = params.font;
    w.rect = params.rect;
    // A top-level window drops any parent it was given.
    const bool topLevel = !(w.style & WS_CHILD);
    if (topLevel) {
        w.parent = nullptr;
        if ((w.style & WS_CAPTION) == WS_CAPTION || (w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME)) {
            // WS_CAPTION is two bits, and only both together make a caption, which adds
            // kCaptionHeight plus one line to the top inset; a frame without it gets kDialogFrame
            // on all four sides.
            const int caption = (w.style & WS_CAPTION) == WS_CAPTION ? kCaptionHeight + 1 : 0;
            w.clientInset = RECT{kDialogFrame, kDialogFrame + caption, kDialogFrame, kDialogFrame};
        }
        // The rectangle given is the client area; the window grows around it.
        w.rect.right += w.clientInset.left + w.clientInset.right;
        w.rect.bottom += w.clientInset.top + w.clientInset.bottom;
    } else {
        // A client edge takes 2 pixels on each side and a plain border 1; WS_EX_CLIENTEDGE wins
        // when both are set.
        if (w.exStyle & WS_EX_CLIENTEDGE) w.clientInset = RECT{2, 2, 2, 2};
        else if (w.style & WS_BORDER) w.clientInset = RECT{1, 1, 1, 1};
    }

    // The table now owns the Window, and the reference w still points at it, because moving the
    // unique_ptr does not move the object.
    const HWND hwnd = HandleCast<HWND>(Manager().windows.Add(std::move(owned)));
    w.handle = hwnd;
    if (topLevel) {
        Manager().topLevels.push_back(hwnd);
        // Only top-level windows get a surface, filled with the button-face colour; children are
        // placed on it through ClientOriginOnSurface.
        w.surface = std::make_unique<Surface>(w.rect.right - w.rect.left, w.rect.bottom - w.rect.top,
                                              gdi::PixelFromColorRef(GetSysColor(COLOR_BTNFACE)));
        if (display::Display* d = display::CurrentDisplay()) {
            display::NativeWindowParams np;
            np.titleUtf8 = EncodeUtf8(w.text);
            np.frame = w.rect;
            // A taskbar entry goes to unowned windows and to any window that asks for one with
            // WS_EX_APPWINDOW.
            np.taskbarEntry = (w.exStyle & WS_EX_APPWINDOW) != 0 || !w.owner;
            np.takesFocus = !(w.exStyle & WS_EX_NOACTIVATE);
            if (Window* owner = Find(w.owner)) np.owner = owner->native;
            // The hit test looks the window up by handle on every call, so once the window is gone
            // it answers Client instead of reaching a destroyed object.
            np.hitTest = [hwnd](int x, int y) {
                Window* self = Find(hwnd);
                if (!self) return display::HitArea::Client;
                LRESULT hit = NonClientHitTest(*self, x, y);
                if (hit == HTCAPTION) return display::HitArea::Caption;
                if (hit == HTCLOSE || hit == HTSYSMENU) return display::HitArea::Button;
                return display::HitArea::Client;
            };
            w.native = d->CreateNativeWindow(np);
        }
    } else if (Window* parent = Find(w.parent)) {
        // A child whose parent handle is unknown is still created, but it belongs to no tree, so
        // AllWindows never lists it.
        parent->children.push_back(hwnd);
    }
    Deliver(hwnd, WM_CREATE, 0, 0);
    // A WM_CREATE handler may destroy the window, and creation then returns a null handle.
    if (!Find(hwnd)) return nullptr;
    if (WindowListener* listener = Listener()) listener->Created(hwnd);
    if (w.style & WS_VISIBLE) {
        // The bit is cleared first because ShowWindow returns early when the style already
        // matches; this way showing runs its full path of listener, erase and activation.
        w.style &= ~WS_VISIBLE;
        ShowWindow(hwnd, SW_SHOW);
    }
    return hwnd;
}

std::u32string WindowText(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->text : std::u32string{};
}

void SetWindowTextU32(HWND hwnd, std::u32string text) {
    Window* w = Find(hwnd);
    if (!w) return;
    w->text = std::move(text);
    if (w->IsTopLevel()) {
        // Only top-level windows have a caption and a native title; the non-client area is flagged
        // as pending so that it is drawn again.
        w->nonClientPending = true;
        if (display::Display* d = display::CurrentDisplay(); d && w->native)
            d->SetTitle(w->native, EncodeUtf8(w->text));
    }
    if (WindowListener* listener = Listener()) listener->TextSet(hwnd);
}

void CenterWindow(HWND hwnd, HWND alternateOwner) {
    RECT self;
    ::GetWindowRect(hwnd, &self);
    RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    HWND owner = alternateOwner ? alternateOwner : ::GetWindow(hwnd, GW_OWNER);
    if (owner && ::IsWindowVisible(owner)) ::GetWindowRect(owner, &area);
    const int width = self.right - self.left;
    const int height = self.bottom - self.top;
    int x = (area.left + area.right - width) / 2;
    int y = (area.top + area.bottom - height) / 2;
    // Keep the window on the screen.
    x = std::max(0, std::min(x, GetSystemMetrics(SM_CXSCREEN) - width));
    y = std::max(0, std::min(y, GetSystemMetrics(SM_CYSCREEN) - height));
    ::MoveWindow(hwnd, x, y, width, height, FALSE);
}

}  // namespace platform::win

using namespace platform;
using namespace platform::win;

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }

BOOL DestroyWindow(HWND hwnd) {
    Window* w = Find(hwnd);
    // The destroying flag makes a nested call, from a WM_DESTROY handler or the recursion below,
    // return FALSE instead of tearing the window down twice.
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    // Owned top-level windows go first, then the children, then the window itself.
    for (HWND other : std::vector<HWND>(Manager().topLevels)) {
        if (Window* o = Find(other); o && o->owner == hwnd) DestroyWindow(other);
    }
    // Hiding first tells the native window and the listener, and it clears activation if this
    // window held it.
    if (w->IsTopLevel() && (w->style & WS_VISIBLE)) ShowWindow(hwnd, SW_HIDE);
    Deliver(hwnd, WM_DESTROY, 0, 0);
    // The loop walks a copy because each child removes itself from this list.
    for (HWND child : std::vector<HWND>(w->children)) DestroyWindow(child);
    WindowManager& m = Manager();
    // Focus or capture held anywhere in the tree is dropped directly, without WM_KILLFOCUS or
    // WM_CAPTURECHANGED.
    if (m.focus && IsDescendantOrSelf(hwnd, m.focus)) m.focus = nullptr;
    if (m.capture && IsDescendantOrSelf(hwnd, m.capture)) m.capture = nullptr;
    if (m.active == hwnd) m.active = nullptr;
    if (WindowListener* listener = Listener()) listener->Destroying(hwnd);
    if (Window* parent = Find(w->parent)) {
        auto& siblings = parent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
    }
    m.topLevels.erase(std::remove(m.topLevels.begin(), m.topLevels.end(), hwnd), m.topLevels.end());
    if (w->native) {
        if (display::Display* d = display::CurrentDisplay()) d->DestroyNativeWindow(w->native);
    }
    // Device contexts, pictures and any attached object are let go before the table entry is
    // removed; nothing after Remove touches w.
    gdi::DetachWindowDCs(hwnd);
    gdi::ForgetPictures(hwnd);
    if (w->attached) w->attached->DetachFromDestroyedWindow();
    m.windows.Remove(HandleValue(hwnd));
    // Activation passes back to the owner, or to the newest remaining top-level window.
    if (!m.active && !m.topLevels.empty()) {
        // Walks from the newest window back, skipping hidden and disabled ones; if none qualifies,
        // no window is active.
        for (auto it = m.topLevels.rbegin(); it != m.topLevels.rend(); ++it) {
            Window* t = Find(*it);
            if (t && (t->style & WS_VISIBLE) && !(t->style & WS_DISABLED)) {
                SetActiveWindow(*it);
                break;
            }
        }
    }
    return TRUE;
}

HWND GetParent(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    // A child's parent, otherwise a top-level window's owner, which is null when it has none.
    return w->parent ? w->parent : w->owner;
}

HWND GetWindow(HWND hwnd, UINT relation) {
    Window* w = Find(hwnd);
    if (!w) return nullptr;
    if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    if (relation == GW_OWNER) return w->owner;
    // Siblings come from the parent's children list in insertion order, so a top-level window has
    // none here; any other relation gives null.
    Window* parent = Find(w->parent);
    if (!parent) return nullptr;
    auto& s = parent->children;
    auto it = std::find(s.begin(), s.end(), hwnd);
    if (it == s.end()) return nullptr;
    if (relation == GW_HWNDNEXT) return (it + 1) == s.end() ? nullptr : *(it + 1);
    if (relation == GW_HWNDPREV) return it == s.begin() ? nullptr : *(it - 1);
    return nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
    Window* w = Find(dialog);
    if (!w) return nullptr;
    // Searches direct children only and returns the first one with a matching id.
    for (HWND child : w->children) {
        if (Window* c = Find(child); c && c->id == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    Window* w = Find(hwnd);
    return w ? w->id : 0;
}

BOOL ShowWindow(HWND hwnd, int command) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    const bool wasVisible = (w->style & WS_VISIBLE) != 0;
    // Every command except SW_HIDE means show; with no change, only the previous visibility is
    // returned.
    const bool show = command != SW_HIDE;
    if (wasVisible == show) return wasVisible ? TRUE : FALSE;
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~WS_VISIBLE;
    Deliver(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    // The listener hears of it only if the WM_SHOWWINDOW handler left the window alive.
    if (WindowListener* listener = Listener(); listener && Find(hwnd)) listener->VisibilityChanged(hwnd, show);
    if (w->IsTopLevel()) {
        if (display::Display* d = display::CurrentDisplay(); d && w->native) d->ShowNativeWindow(w->native, show);
        if (show) {
            w->nonClientPending = true;
            InvalidateRect(hwnd, nullptr, TRUE);
            // A window being shown has its background erased at once, before any paint.
            EraseNow(hwnd);
            // The whole surface, frame included, is marked dirty, not just the client area.
            MarkDirty(*w, RECT{0, 0, w->surface->Width(), w->surface->Height()});
            // Showing activates the window unless it is disabled or has WS_EX_NOACTIVATE.
            if (!(w->style & WS_DISABLED) && !(w->exStyle & WS_EX_NOACTIVATE)) SetActiveWindow(hwnd);
        } else if (Manager().active == hwnd) {
            Manager().active = nullptr;
        }
    } else if (Find(w->parent)) {
        // What the window covered, or will cover, is the parent's to repaint.
        InvalidateRect(w->parent, &w->rect, TRUE);
        // Hiding a control that holds the focus, or contains the window that does, leaves no
        // window focused.
        if (!show && Manager().focus && IsDescendantOrSelf(hwnd, Manager().focus)) SetFocus(nullptr);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && IsShown(*w) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = Find(hwnd);
    if (!w) return FALSE;
    const bool wasDisabled = (w->style & WS_DISABLED) != 0;
    // The style is written before the no-change check; the return value is the previous state,
    // TRUE when the window was disabled.
    if (enable) w->style &= ~WS_DISABLED;
    else w->style |= WS_DISABLED;
    if (wasDisabled == !enable) return wasDisabled ? TRUE : FALSE;
    if (!enable) {
        WindowManager& m = Manager();
        // Disabling drops focus and capture held inside the window's tree before WM_ENABLE is
        // sent.
        if (m.focus && IsDescendantOrSelf(hwnd, m.focus)) SetFocus(nullptr);
        if (m.capture && IsDescendantOrSelf(hwnd, m.capture)) ReleaseCapture();
    }
    Deliver(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    if (WindowListener* listener = Listener(); listener && Find(hwnd)) listener->EnabledChanged(hwnd, enable != FALSE);
    // A control redraws in its enabled or disabled look; a top-level window (an owner disabled
    // while a modal window is open) looks the same either way and keeps what it shows.
    if (!w->IsTopLevel()) InvalidateRect(hwnd, nullptr, TRUE);
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = Find(hwnd);
    return w && (w->style & WS_MINIMIZE) ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND hwnd, int index) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    // Only style, extended style and id are stored, so any other index reads as 0.
    switch (index) {
        case GWL_STYLE: return static_cast<LONG>(w->style);
        case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
        case GWL_ID: return w->id;
        default: return 0;
    }
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    LONG old = GetWindowLongA(hwnd, index);
    // Writes the value only: a style change does not show, hide, enable or repaint anything.
    switch (index) {
        case GWL_STYLE: w->style = static_cast<DWORD>(value); break;
        case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
        case GWL_ID: w->id = value; break;
        default: return 0;
    }
    return old;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    *rect = RECT{0, 0, w->ClientWidth(), w->ClientHeight()};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    Window* w = Find(hwnd);
    if (!w || !rect) return FALSE;
    // A top-level rect is already in screen coordinates; a child's position in its parent's client
    // area goes through ClientToScreen on the parent.
    if (w->IsTopLevel()) {
        *rect = w->rect;
        return TRUE;
    }
    POINT p{w->rect.left, w->rect.top};
    ClientToScreen(w->parent, &p);
    *rect = RECT{p.x, p.y, p.x + (w->rect.right - w->rect.left), p.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
    Window* w = Find(hwnd);
    if (!w || width < 0 || height < 0) return FALSE;
    if (w->IsTopLevel()) {
        // Top-level windows keep their size: every window of this program is of fixed size.
        const int wWidth = w->rect.right - w->rect.left;
        const int wHeight = w->rect.bottom - w->rect.top;
        w->rect = RECT{x, y, x + wWidth, y + wHeight};
        if (display::Display* d = display::CurrentDisplay(); d && w->native) d->MoveNativeWindow(w->native, x, y);
        // WM_MOVE carries the screen origin of the client area, not of the frame: a frame at
        // (100,50) with inset (3,22) sends (103,72).
        Deliver(hwnd, WM_MOVE, 0, MAKELPARAM(x + w->clientInset.left, y + w->clientInset.top));
        return TRUE;
    }
    const RECT old = w->rect;
    w->rect = RECT{x, y, x + width, y + height};
    // Without repaint nothing is invalidated, and both the old and the new area keep what they
    // show.
    if (repaint) {
        InvalidateRect(w->parent, &old, TRUE);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    Window* w = Find(hwnd);
    Window* top = TopLevelOf(hwnd);
    if (!w || !top || !point) return FALSE;
    // Adds the client origin on the surface and the top-level window's screen position;
    // ScreenToClient subtracts the same two.
    const POINT o = ClientOriginOnSurface(*w);
    point->x += o.x + top->rect.left;
    point->y += o.y + top->rect.top;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    Window* w = Find(hwnd);
    Window* top = TopLevelOf(hwnd);
    if (!w || !top || !point) return FALSE;
    const POINT o = ClientOriginOnSurface(*w);
    point->x -= o.x + top->rect.left;
    point->y -= o.y + top->rect.top;
    return TRUE;
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!Find(hwnd)) return FALSE;
    // The text goes through WM_SETTEXT so the window's handler sees the change; a null pointer
    // becomes an empty string.
    return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // A missing window still leaves an empty, terminated buffer.
    if (!Find(hwnd)) {
        buffer[0] = '\0';
        return 0;
    }
    return static_cast<int>(
        SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLengthA(HWND hwnd) {
    if (!Find(hwnd)) return 0;
    return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) { return SetWindowTextA(GetDlgItem(dialog, id), text); }

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    return static_cast<UINT>(GetWindowTextA(GetDlgItem(dialog, id), buffer, size));
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
    // Only top-level windows are searched, in creation order, and a null argument matches any; the
    // name is compared after decoding it from code page 932.
    const std::u32string name = windowName ? DecodeCp932(windowName) : std::u32string{};
    for (HWND hwnd : Manager().topLevels) {
        Window* w = Find(hwnd);
        if (!w) continue;
        if (className && w->className != className) continue;
        if (windowName && w->text != name) continue;
        return hwnd;
    }
    return nullptr;
}

HWND SetFocus(HWND hwnd) {
    WindowManager& m = Manager();
    const HWND old = m.focus;
    if (hwnd == old) return old;
    Window* w = Find(hwnd);
    // An unknown non-null handle fails and leaves the focus as it was; a null handle clears the
    // focus.
    if (hwnd && !w) return nullptr;
    if (w) {
        Window* top = TopLevelOf(hwnd);
        // A window inside a disabled top-level window cannot take the focus; otherwise its
        // top-level window is activated first.
        if (top && (top->style & WS_DISABLED)) return nullptr;
        if (top && m.active != top->handle) SetActiveWindow(top->handle);
    }
    m.focus = hwnd;
    if (old && Find(old)) Deliver(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    // The check on m.focus is repeated because the WM_KILLFOCUS handler may already have moved the
    // focus elsewhere.
    if (hwnd && m.focus == hwnd && Find(hwnd)) Deliver(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    // Told once the handlers ran, and only when the focus stayed where it was put.
    if (WindowListener* listener = Listener(); listener && m.focus == hwnd) listener->FocusMoved(old, hwnd);
    return old;
}

HWND GetFocus() { return Manager().focus; }

HWND SetCapture(HWND hwnd) {
    const HWND old = Manager().capture;
    // An unknown handle clears the capture; the previous holder gets WM_CAPTURECHANGED naming the
    // new one.
    Manager().capture = Find(hwnd) ? hwnd : nullptr;
    if (old && old != hwnd && Find(old)) Deliver(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

BOOL ReleaseCapture() {
    const HWND old = Manager().capture;
    // Always succeeds, even when nothing held the capture.
    Manager().capture = nullptr;
    if (old && Find(old)) Deliver(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

HWND GetCapture() { return Manager().capture; }

HWND GetActiveWindow() { return Manager().active; }

HWND SetActiveWindow(HWND hwnd) {
    WindowManager& m = Manager();
    const HWND old = m.active;
    Window* w = Find(hwnd);
    // Only a top-level window can become active; a repeat or an invalid handle returns the current
    // one unchanged.
    if (!w || !w->IsTopLevel() || old == hwnd) return old;
    m.active = hwnd;
    if (Window* o = Find(old)) {
        o->nonClientPending = true;
        // The caption strip, from the top of the surface down to the client inset, is redrawn on
        // both windows.
        MarkDirty(*o, RECT{0, 0, o->surface->Width(), o->clientInset.top});
        Deliver(old, WM_ACTIVATE, 0, reinterpret_cast<LPARAM>(hwnd));
    }
    w->nonClientPending = true;
    MarkDirty(*w, RECT{0, 0, w->surface->Width(), w->clientInset.top});
    if (display::Display* d = display::CurrentDisplay(); d && w->native) d->Raise(w->native);
    if (WindowListener* listener = Listener()) listener->ActivationMoved(old, hwnd);
    // WM_ACTIVATE reaches the old window first (wParam 0, lParam the new one) and the new window
    // last (wParam 1, lParam the old one), after the listener.
    Deliver(hwnd, WM_ACTIVATE, 1, reinterpret_cast<LPARAM>(old));
    return old;
}
