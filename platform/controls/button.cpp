// Push buttons: pressed by the mouse (a click when released over the button) or by Space, with
// the 3-D face, the focus rectangle and the default button's frame.
#include <algorithm>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/paint_util.h"
#include "platform/windows/window_internal.h"

namespace platform::controls {

namespace {

// Press state is three flags of the class object: pressed_ drives drawing, while tracking_ and
// spaceDown_ record a press begun by the mouse or by Space; a click fires only when the press that
// set its flag ends.
class ButtonClass : public win::WindowClass {
public:
    LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        switch (message) {
            // The dialog manager finds push buttons and the default one through this reply, chosen
            // from the BS_ type in the button's own style.
            case WM_GETDLGCODE: return DLGC_BUTTON | (IsDefault(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
            case WM_LBUTTONDOWN:
            case WM_LBUTTONDBLCLK:
                // Capture keeps the mouse-up coming here even when released outside the button, so
                // the press ends cleanly.
                SetFocus(hwnd);
                SetCapture(hwnd);
                tracking_ = true;
                SetPressed(hwnd, true);
                return 0;
            case WM_MOUSEMOVE:
                if (tracking_) SetPressed(hwnd, Inside(hwnd, lParam));
                return 0;
            case WM_LBUTTONUP: {
                if (!tracking_) return 0;
                const bool inside = Inside(hwnd, lParam);
                // tracking_ is cleared before ReleaseCapture, so a WM_CAPTURECHANGED arising from
                // it finds no press to cancel; the button is unpressed before the parent hears of
                // the click, since the command may end the dialog.
                tracking_ = false;
                ReleaseCapture();
                SetPressed(hwnd, false);
                if (inside) Click(hwnd);
                return 0;
            }
            case WM_CAPTURECHANGED:
                if (tracking_) {
                    tracking_ = false;
                    SetPressed(hwnd, false);
                }
                return 0;
            case WM_KEYDOWN:
                // Bit 30 of lParam is set on auto-repeat, so holding Space presses once, not on
                // every repeat.
                if (wParam == VK_SPACE && !(lParam & (1 << 30))) {
                    spaceDown_ = true;
                    SetPressed(hwnd, true);
                }
                return 0;
            case WM_KEYUP:
                // A Space release counts only when its press was seen here, so a key already held
                // when focus arrived does not click.
                if (wParam == VK_SPACE && spaceDown_) {
                    spaceDown_ = false;
                    SetPressed(hwnd, false);
                    Click(hwnd);
                }
                return 0;
            case WM_KILLFOCUS:
                // Focus loss cancels a Space press without a click; a mouse press is left alone,
                // since its release still ends it. The repaint shows the changed focus rectangle
                // and frame.
                spaceDown_ = false;
                if (!tracking_) SetPressed(hwnd, false);
                InvalidateRect(hwnd, nullptr, FALSE);
                return 0;
            case WM_SETFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
            case BM_CLICK: Click(hwnd); return 0;
            case BM_GETSTATE: return pressed_ ? 0x0004 : 0;
            case BM_SETSTATE: SetPressed(hwnd, wParam != 0); return 0;
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: Paint(hwnd); return 0;
            case WM_SETTEXT: {
                LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
                InvalidateRect(hwnd, nullptr, FALSE);
                return r;
            }
            default: return DefWindowProcA(hwnd, message, wParam, lParam);
        }
    }

private:
    static bool IsDefault(HWND hwnd) { return (GetWindowLongA(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

    // Coordinates are signed, so a release left of or above the button gives a negative x or y and
    // counts as outside.
    static bool Inside(HWND hwnd, LPARAM lParam) {
        RECT r;
        GetClientRect(hwnd, &r);
        return RectContains(r, GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    }

    void SetPressed(HWND hwnd, bool pressed) {
        if (pressed_ == pressed) return;
        pressed_ = pressed;
        InvalidateRect(hwnd, nullptr, FALSE);
    }

    // The parent gets the id in the low word and BN_CLICKED, 0, in the high word: id 1 gives
    // wParam 0x00000001, with the button's handle as lParam.
    static void Click(HWND hwnd) {
        HWND parent = GetParent(hwnd);
        SendMessageA(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID(hwnd)), BN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
    }

    // Drawn outside in: face fill, a one-pixel frame when framed, a shadow line if pressed or a
    // 3-D edge if not, the label shifted one pixel while pressed, and the focus rectangle 3 pixels
    // inside.
    void Paint(HWND hwnd) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        // With OK as default and focus in a control that is not a push button, OK is framed; with
        // focus on Cancel, Cancel is framed and OK is not.
        const bool focused = GetFocus() == hwnd;
        // The focused button shows as the default one, as the dialog manager moves the frame.
        const bool framed = focused || (IsDefault(hwnd) && !FocusIsOnPushButton(hwnd));
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        RECT face = r;
        if (framed) {
            gdi::FrameRectColor(dc, face, GetSysColor(COLOR_WINDOWFRAME));
            face = RECT{face.left + 1, face.top + 1, face.right - 1, face.bottom - 1};
        }
        if (pressed_) {
            gdi::FrameRectColor(dc, face, GetSysColor(COLOR_BTNSHADOW));
        } else {
            gdi::DrawEdge3D(dc, face, false);
        }
        const bool enabled = IsWindowEnabled(hwnd);
        RECT text = face;
        if (pressed_) text = RectOffset(text, 1, 1);
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
        SetBkMode(dc, TRANSPARENT);
        const std::u32string label = win::WindowText(hwnd);
        // A disabled label is drawn twice, a highlight copy one pixel down-right and the gray text
        // over it.
        if (!enabled) {
            SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
            RECT shadow = RectOffset(text, 1, 1);
            gdi::DrawTextU32(dc, label, &shadow, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
        gdi::DrawTextU32(dc, label, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        if (focused) {
            gdi::DrawFocusRectangle(dc, RECT{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3});
        }
        EndPaint(hwnd, &ps);
    }

    // Only a push button among this button's siblings takes the frame away; no focus, focus on
    // this button, or focus under another parent all leave the default button framed.
    static bool FocusIsOnPushButton(HWND self) {
        HWND focus = GetFocus();
        if (!focus || focus == self || GetParent(focus) != GetParent(self)) return false;
        return (SendMessageA(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
    }

    bool pressed_ = false;
    bool tracking_ = false;
    bool spaceDown_ = false;
};

}  // namespace

std::unique_ptr<win::WindowClass> CreateButtonClass() { return std::make_unique<ButtonClass>(); }

}  // namespace platform::controls
