// Mouse routing: from a point on a top-level window's surface to the window that gets the
// message, past capture, disabled owners, the non-client frame and transparent children.
#include "platform/windows/message_state.h"

namespace platform::win {

namespace {

// The deepest visible child under a surface point that doesn't let the mouse through.
HWND ChildFromSurfacePoint(Window& w, int sx, int sy) {
    // Children are tried in the order of the children list and the first hit wins; the search then
    // recurses into that child, so the result is the deepest window under the point, and the
    // window itself is returned when none of its children takes it.
    for (HWND childHandle : w.children) {
        Window* child = Find(childHandle);
        if (!child || !(child->style & WS_VISIBLE)) continue;
        const POINT o = ClientOriginOnSurface(*child);
        // The child's whole window on the surface is its client area widened by its insets, so a
        // point on a child's border still counts as inside the child.
        const RECT windowRect{o.x - child->clientInset.left, o.y - child->clientInset.top,
                              o.x + child->ClientWidth() + child->clientInset.right,
                              o.y + child->ClientHeight() + child->clientInset.bottom};
        if (!RectContains(windowRect, sx, sy)) continue;
        // WM_NCHITTEST takes screen coordinates, so the surface point is shifted by the top-level
        // window's position: surface (10,20) on a top-level window at (100,50) is sent as
        // (110,70).
        POINT screen{sx, sy};
        if (Window* top = TopLevelOf(childHandle)) {
            screen.x += top->rect.left;
            screen.y += top->rect.top;
        }
        // The hit test is sent synchronously. A child answering HTTRANSPARENT is passed over and
        // its later siblings are tried; if none takes the point, it falls to the parent.
        if (Deliver(childHandle, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTTRANSPARENT) continue;
        return ChildFromSurfacePoint(*child, sx, sy);
    }
    return w.handle;
}

// Builds the MK_ flags of a mouse message from the button state that HandleMouse records and the
// keys recorded as down in State().
WPARAM MouseKeyFlags() {
    MessageState& s = State();
    WPARAM flags = 0;
    if (s.leftDown) flags |= MK_LBUTTON;
    if (s.rightDown) flags |= MK_RBUTTON;
    if (s.middleDown) flags |= MK_MBUTTON;
    if (s.keysDown.count(VK_SHIFT)) flags |= MK_SHIFT;
    if (s.keysDown.count(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

}  // namespace

void HandleMouse(const display::Event& ev) {
    MessageState& s = State();
    Window* top = TopLevelByNative(ev.window);
    if (!top) return;
    const int sx = ev.x;
    const int sy = ev.y;
    // The cursor is kept in screen coordinates, the surface point plus the top-level window's
    // position; PostMessageA stamps every posted message with it.
    s.cursor = POINT{top->rect.left + sx, top->rect.top + sy};
    const bool down = ev.type == display::EventType::MouseDown;
    const bool up = ev.type == display::EventType::MouseUp;
    const bool left = ev.button == display::MouseButton::Left;
    const bool right = ev.button == display::MouseButton::Right;
    const bool middle = ev.button == display::MouseButton::Middle;
    // The button state changes before routing, so a press's own flags already include its button
    // and a release's flags no longer do.
    if (down && left) s.leftDown = true;
    if (up && left) s.leftDown = false;
    if (down && right) s.rightDown = true;
    if (up && right) s.rightDown = false;
    if (down && middle) s.middleDown = true;
    if (up && middle) s.middleDown = false;

    if (ev.type == display::EventType::MouseWheel) {
        HWND target = GetFocus() ? GetFocus() : top->handle;
        // Wheel input goes to the focus window, or to this top-level window without one, and is
        // dropped when that target's top-level window is unknown or disabled.
        if (Window* t = TopLevelOf(target); !t || (t->style & WS_DISABLED)) return;
        // The high word is the notch count times 120, cut to 16 bits: -1 notch gives 0xFF88. The
        // low word holds the key flags.
        const WPARAM wp = (static_cast<WPARAM>(static_cast<WORD>(ev.wheel * 120)) << 16) | MouseKeyFlags();
        PostMessageA(target, WM_MOUSEWHEEL, wp, MAKELPARAM(s.cursor.x, s.cursor.y));
        return;
    }

    // A captured window gets every message, wherever the point lies; a capture handle whose window
    // no longer exists is ignored.
    HWND target = GetCapture();
    if (target && !Find(target)) target = nullptr;
    if (!target) {
        // A disabled owner takes no input: a press beeps and activates its newest enabled popup
        // instead, and moves and releases are dropped.
        if (top->style & WS_DISABLED) {
            if (down) {
                MessageBeep(MB_OK);
                if (HWND popup = EnabledPopupOf(top->handle)) SetActiveWindow(popup);
            }
            return;
        }
        const LRESULT hit = NonClientHitTest(*top, sx, sy);
        if (hit != HTCLIENT) {
            if (down && GetActiveWindow() != top->handle) SetActiveWindow(top->handle);
            UINT message = WM_NULL;
            // Only moves and left or right buttons have a non-client message here; a middle press
            // or release yields WM_NULL, and nothing is posted.
            if (ev.type == display::EventType::MouseMove) message = WM_NCMOUSEMOVE;
            else if (down) message = left ? WM_NCLBUTTONDOWN : (right ? WM_NCRBUTTONDOWN : WM_NULL);
            else if (up) message = left ? WM_NCLBUTTONUP : (right ? WM_NCRBUTTONUP : WM_NULL);
            if (message != WM_NULL) {
                PostMessageA(top->handle, message, static_cast<WPARAM>(hit), MAKELPARAM(s.cursor.x, s.cursor.y));
            }
            return;
        }
        // With HTCLIENT as the hit, NonClientMouse clears the close box's pressed state but finds
        // the point off the box, so no close is posted.
        if (top->closeBoxPressed && up && left) {
            // The press on the close box ends outside it: nothing happens.
            PostMessageA(top->handle, WM_NCLBUTTONUP, HTCLIENT, MAKELPARAM(s.cursor.x, s.cursor.y));
            return;
        }
        // The pointer has left the frame while the close box was lit; this move lets
        // NonClientMouse see the point off the box and clear the highlight.
        if (top->closeBoxHot) PostMessageA(top->handle, WM_NCMOUSEMOVE, HTCLIENT, MAKELPARAM(s.cursor.x, s.cursor.y));
        target = ChildFromSurfacePoint(*top, sx, sy);
    }
    Window* t = Find(target);
    if (!t) return;
    // A disabled target drops the message rather than passing it up to a parent.
    if (!IsWindowEnabled(target)) return;
    if (down && GetActiveWindow() != top->handle) {
        if (Window* targetTop = TopLevelOf(target)) SetActiveWindow(targetTop->handle);
    }
    const POINT o = ClientOriginOnSurface(*t);
    // With capture, the point may lie in another top-level window; map through the screen.
    POINT client{s.cursor.x, s.cursor.y};
    // The client point is the screen cursor minus the target's top-level position and its client
    // origin on that surface: cursor (300,200), top-level at (100,50) and origin (8,30) give
    // (192,120).
    if (Window* targetTop = TopLevelOf(target)) {
        client.x -= targetTop->rect.left + o.x;
        client.y -= targetTop->rect.top + o.y;
    }
    UINT message = WM_MOUSEMOVE;
    if (down) {
        // A second click becomes a double click only for windows with a class procedure that
        // WantsDoubleClicks accepts; every other window gets a plain press.
        const bool dbl = ev.clicks >= 2 && t->classProc && WantsDoubleClicks(*t);
        if (left) message = dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        else if (right) message = WM_RBUTTONDOWN;
        else message = WM_MBUTTONDOWN;
    } else if (up) {
        if (left) message = WM_LBUTTONUP;
        else if (right) message = WM_RBUTTONUP;
        else message = WM_MBUTTONUP;
    }
    PostMessageA(target, message, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
}

// Only edit boxes and dialogs, by class name, turn a second click into WM_LBUTTONDBLCLK.
bool WantsDoubleClicks(const Window& w) { return w.className == "Edit" || w.className == "#32770"; }

}  // namespace platform::win
