// The default window procedure, and the system's metrics and beep.
#include <utility>

#include "platform/base/codepage.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/windows/window_internal.h"

using namespace platform;
using namespace platform::win;

// The beep type is ignored, and TRUE is returned even when there is no display to beep.
BOOL MessageBeep(UINT) {
    if (display::Display* d = display::CurrentDisplay()) d->Beep();
    return TRUE;
}

// With no current display, the screen size falls back to 1024 by 768; any index not named here
// gives 0.
int GetSystemMetrics(int index) {
    switch (index) {
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            SIZE s{1024, 768};
            if (display::Display* d = display::CurrentDisplay()) s = d->ScreenSize();
            return index == SM_CXSCREEN ? s.cx : s.cy;
        }
        case SM_CYCAPTION: return kCaptionHeight + 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return kDialogFrame;
        case SM_CXICON:
        case SM_CYICON: return 32;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        default: return 0;
    }
}

// A handle that is not in the window table gets 0 for every message.
LRESULT DefWindowProcA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (message) {
        // A window that draws nothing still goes through BeginPaint and EndPaint, as a window that
        // paints would.
        case WM_PAINT: {
            PAINTSTRUCT ps;
            BeginPaint(hwnd, &ps);
            EndPaint(hwnd, &ps);
            return 0;
        }
        // wParam carries the device context to erase; returning 1 reports that the background has
        // been erased.
        case WM_ERASEBKGND: {
            RECT client;
            GetClientRect(hwnd, &client);
            FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
            return 1;
        }
        case WM_NCPAINT: PaintChildBorder(*w); return 0;
        case WM_NCHITTEST: return HTCLIENT;
        // A null lParam is stored as empty text, and the text is kept decoded from code page 932.
        // Only child windows are invalidated here.
        case WM_SETTEXT: {
            const char* text = reinterpret_cast<const char*>(lParam);
            SetWindowTextU32(hwnd, DecodeCp932(text ? text : ""));
            if (!w->IsTopLevel()) InvalidateRect(hwnd, nullptr, TRUE);
            return TRUE;
        }
        // Returns 0 when the buffer is null or its size is zero or negative; otherwise the text is
        // copied out re-encoded to code page 932.
        case WM_GETTEXT: {
            char* buffer = reinterpret_cast<char*>(lParam);
            const int size = static_cast<int>(wParam);
            if (!buffer || size <= 0) return 0;
            return CopyTextOut(EncodeCp932(w->text), buffer, size);
        }
        // The length is counted in code page 932 bytes, so a double-byte character such as a
        // hiragana counts as 2.
        case WM_GETTEXTLENGTH: return static_cast<LRESULT>(EncodeCp932(w->text).size());
        // The low word of lParam is the redraw flag, and only when it is set is the window
        // invalidated.
        case WM_SETFONT:
            w->font = reinterpret_cast<HFONT>(wParam);
            if (LOWORD(static_cast<WPARAM>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
            return 0;
        case WM_GETFONT: return reinterpret_cast<LRESULT>(w->font);
        // Any wParam other than ICON_BIG replaces the small icon, and the icon replaced is
        // returned. A top-level window repaints the strip above its client area, from x = 0 to the
        // surface width and down to clientInset.top.
        case WM_SETICON: {
            HICON icon = reinterpret_cast<HICON>(lParam);
            HICON old;
            if (wParam == ICON_BIG) {
                old = std::exchange(w->iconBig, icon);
            } else {
                old = std::exchange(w->iconSmall, icon);
            }
            if (w->IsTopLevel()) {
                w->nonClientPending = true;
                MarkDirty(*w, RECT{0, 0, w->surface->Width(), w->clientInset.top});
                UpdateNativeIcon(*w);
            }
            return reinterpret_cast<LRESULT>(old);
        }
        case WM_GETICON: return reinterpret_cast<LRESULT>(wParam == ICON_BIG ? w->iconBig : w->iconSmall);
        case WM_CLOSE: DestroyWindow(hwnd); return 0;
        // The low four bits of wParam are masked off, and only the command code is passed on.
        case WM_SYSCOMMAND: return DefaultSystemCommand(hwnd, static_cast<UINT>(wParam & 0xFFF0), lParam);
        case WM_SYSKEYDOWN:
            // Bit 29 of lParam is the Alt flag that HandleKey sets, so Alt+F4 on any window sends
            // SC_CLOSE to its top-level window.
            if (wParam == VK_F4 && (lParam & (1 << 29))) {
                HWND top = TopLevelOf(hwnd) ? TopLevelOf(hwnd)->handle : hwnd;
                PostMessageA(top, WM_SYSCOMMAND, SC_CLOSE, 0);
            }
            return 0;
        case WM_SYSCHAR:
            // Alt+Space arrives here as WM_SYSCHAR ' ' once TranslateMessage has handled the key,
            // and it asks the top-level window for its key menu.
            if (wParam == ' ') {
                HWND top = TopLevelOf(hwnd) ? TopLevelOf(hwnd)->handle : hwnd;
                PostMessageA(top, WM_SYSCOMMAND, SC_KEYMENU, ' ');
            }
            return 0;
        case WM_NCLBUTTONDOWN:
        case WM_NCLBUTTONUP:
        case WM_NCRBUTTONUP:
        case WM_NCRBUTTONDOWN:
        case WM_NCMOUSEMOVE: return NonClientMouse(hwnd, message, wParam, lParam);
        // The client coordinates of the release become screen coordinates for WM_CONTEXTMENU, and
        // wParam names this window.
        case WM_RBUTTONUP: {
            POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ClientToScreen(hwnd, &p);
            SendMessageA(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
            return 0;
        }
        case WM_CONTEXTMENU:
            // A child passes an unhandled context menu to its parent; popups and top-level windows
            // stop here.
            if (w->parent && !(w->style & WS_POPUP)) return SendMessageA(w->parent, WM_CONTEXTMENU, wParam, lParam);
            return 0;
        // No drag icon and no dialog code, as for every message not named here.
        default: return 0;
    }
}
