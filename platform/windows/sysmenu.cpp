// The system menu's popup, and the keyboard and mouse moves of a window.
#include "platform/windows/sysmenu.h"

#include <algorithm>
#include <optional>

#include "platform/display/display.h"
#include "platform/windows/menu_internal.h"
#include "platform/windows/popup_menu.h"
#include "platform/windows/window_internal.h"

namespace platform::win {

// Runs the popup on a copy of the system menu's items and hands a chosen id back to the window; a
// child window, one without WS_SYSMENU, a disabled one or one with no system menu gets no menu.
void ShowSystemMenu(HWND hwnd, bool fromKeyboard, int screenX, int screenY) {
    Window* w = Find(hwnd);
    if (!w || !w->IsTopLevel() || !(w->style & WS_SYSMENU) || (w->style & WS_DISABLED)) return;
    Menu* menu = FindMenu(GetSystemMenu(hwnd, FALSE));
    if (!menu) return;
    // A negative coordinate in either argument, as the -1 defaults are, puts the menu at the
    // caption icon instead of at the given point.
    if (screenX < 0 || screenY < 0) {
        // Below the caption's icon.
        screenX = w->rect.left + kDialogFrame;
        screenY = w->rect.top + kDialogFrame + kCaptionHeight;
    }
    // A copy, so the items the popup shows stay fixed even if the menu's own list changes while it
    // runs.
    const std::vector<MenuItem> items = menu->items;
    const UINT chosen = RunPopupMenu(hwnd, items, screenX, screenY, fromKeyboard);
    // Posted rather than sent, so the command is handled after the popup has finished; the window
    // may have been destroyed while the menu ran, hence the IsWindow check.
    if (chosen && IsWindow(hwnd)) PostMessageA(hwnd, WM_SYSCOMMAND, chosen, 0);
}

void RunKeyboardMove(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w || !w->IsTopLevel()) return;
    const RECT start = w->rect;
    const int width = start.right - start.left;
    const int height = start.bottom - start.top;
    const int screenW = GetSystemMetrics(SM_CXSCREEN);
    const int screenH = GetSystemMetrics(SM_CYSCREEN);
    int x = start.left;
    int y = start.top;
    MSG msg;
    bool done = false;
    // A local message loop: key-downs steer, other key messages are dropped, a click ends the
    // move, and everything else is dispatched so that windows keep being served.
    while (!done) {
        if (!NextMessage(msg, true) || msg.message == WM_QUIT || !IsWindow(hwnd)) break;
        if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
            // Each arrow moves the window a step; the caption stays on the screen.
            const int step = GetKeyState(VK_CONTROL) < 0 ? 1 : 8;
            switch (msg.wParam) {
                case VK_LEFT: x -= step; break;
                case VK_RIGHT: x += step; break;
                case VK_UP: y -= step; break;
                case VK_DOWN: y += step; break;
                // Enter ends the loop at once, and the position already applied is kept.
                case VK_RETURN: done = true; continue;
                case VK_ESCAPE:
                    x = start.left;
                    y = start.top;
                    done = true;
                    break;
                default: continue;
            }
            // At least 40 pixels of the window stay on screen sideways, and the top stays between
            // 0 and one caption height above the bottom; for example, a 300-wide window on a
            // 640-wide screen may take x from -260 to 600.
            x = std::max(-width + 40, std::min(x, screenW - 40));
            y = std::max(0, std::min(y, screenH - kCaptionHeight));
            MoveWindow(hwnd, x, y, width, height, FALSE);
            continue;
        }
        if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR ||
            msg.message == WM_SYSCHAR)
            continue;
        // The click ends the move where the window is, and the click itself is consumed.
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN) {
            done = true;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // This also applies the start position that Esc restored.
    if (IsWindow(hwnd)) MoveWindow(hwnd, x, y, width, height, FALSE);
}

void RunMouseMove(HWND hwnd, POINT pressScreen) {
    Window* w = Find(hwnd);
    if (!w || !w->IsTopLevel()) return;
    const RECT start = w->rect;
    const int width = start.right - start.left;
    const int height = start.bottom - start.top;
    // The display's own idea of the pointer, where it has one, asked on a short timer as well as
    // on motion: the window moves under the pointer, so a motion measured from the window can
    // look like none at all and be dropped.
    display::Display* d = display::CurrentDisplay();
    const bool displayKnowsPointer = d && d->PointerOnScreen().has_value();
    // The window follows the pointer's offset from this origin: pressed at (100,10) with the
    // window at (50,0), a pointer at (130,25) puts the window at (80,15).
    const POINT origin = displayKnowsPointer ? *d->PointerOnScreen() : pressScreen;
    constexpr UINT_PTR kFollowTimer = 0xF012;
    if (displayKnowsPointer) SetTimer(hwnd, kFollowTimer, 15, nullptr);
    // Capture keeps pointer messages coming while the pointer is outside the window; the former
    // holder gets it back after the loop.
    const HWND previousCapture = SetCapture(hwnd);
    auto follow = [&](POINT fallback) {
        const POINT p = displayKnowsPointer ? d->PointerOnScreen().value_or(fallback) : fallback;
        const int x = start.left + p.x - origin.x;
        const int y = start.top + p.y - origin.y;
        // Moving only on a real change stops idle timer ticks from sending a WM_MOVE each time.
        if (Window* self = Find(hwnd); self && (self->rect.left != x || self->rect.top != y)) {
            MoveWindow(hwnd, x, y, width, height, FALSE);
        }
    };
    MSG msg;
    bool done = false;
    while (!done) {
        if (!NextMessage(msg, true) || msg.message == WM_QUIT || !IsWindow(hwnd)) break;
        switch (msg.message) {
            case WM_MOUSEMOVE: follow(msg.pt); continue;
            case WM_TIMER:
                if (msg.hwnd == hwnd && msg.wParam == kFollowTimer) {
                    follow(msg.pt);
                    continue;
                }
                break;
            case WM_LBUTTONUP:
                follow(msg.pt);  // the last motion may have come with the release
                done = true;
                continue;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (msg.wParam == VK_ESCAPE) {
                    MoveWindow(hwnd, start.left, start.top, width, height, FALSE);
                    done = true;
                }
                continue;
            case WM_KEYUP:
            case WM_SYSKEYUP:
            case WM_CHAR:
            case WM_SYSCHAR:
            case WM_LBUTTONDOWN:
            case WM_RBUTTONDOWN:
            // Other button and key input is swallowed during the move.
            case WM_RBUTTONUP: continue;
            default: break;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (IsWindow(hwnd)) {
        if (displayKnowsPointer) KillTimer(hwnd, kFollowTimer);
        if (GetCapture() == hwnd) ReleaseCapture();
    }
    if (previousCapture && IsWindow(previousCapture)) SetCapture(previousCapture);
}

}  // namespace platform::win
