// Static controls: texts, frames and icons. Without the notify style they let the mouse through
// to the window below.
#include <string>

#include "platform/controls/controls.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/gdi/paint_util.h"
#include "platform/windows/window_internal.h"

namespace platform::controls {

namespace {

// Per-control window procedure for static controls. Each window gets its own instance, and icon_
// holds that window's icon between messages.
class StaticClass : public win::WindowClass {
public:
    LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        // The style is read again on every message, so a style changed after creation counts from
        // the next message on.
        const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
        switch (message) {
            case WM_CREATE:
                if ((style & SS_TYPEMASK) == SS_ICON) {
                    const std::u32string text = win::WindowText(hwnd);
                    // An icon static's text names a stock icon as '#' followed by digits; any
                    // other text leaves icon_ null.
                    if (text.size() > 1 && text[0] == U'#') {
                        int id = 0;
                        // Digits are read until the first non-digit, and no digit is added once
                        // the value reaches 65536. For example, "#32512x" gives 32512, and "#"
                        // followed by a letter gives 0.
                        for (std::size_t i = 1; i < text.size() && text[i] >= U'0' && text[i] <= U'9' && id < 65536;
                             ++i) {
                            id = id * 10 + static_cast<int>(text[i] - U'0');
                        }
                        icon_ = LoadIconA(nullptr, id);
                    }
                }
                return 0;
            // HTCLIENT is what lets clicks arrive as WM_LBUTTONDOWN below; HTTRANSPARENT sends
            // them to the window underneath instead.
            case WM_NCHITTEST: return (style & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
            case WM_LBUTTONDOWN:
                if (style & SS_NOTIFY) {
                    // WM_COMMAND carries the control id in the low word, STN_CLICKED in the high
                    // word, and this control's handle in lParam.
                    SendMessageA(GetParent(hwnd), WM_COMMAND,
                                 MAKELONG(static_cast<WORD>(GetDlgCtrlID(hwnd)), STN_CLICKED),
                                 reinterpret_cast<LPARAM>(hwnd));
                }
                return 0;
            case WM_GETDLGCODE: return DLGC_STATIC;
            // Swaps in the icon handle from wParam, returns the previous one to the caller, and
            // repaints.
            case STM_SETICON: {
                HICON old = icon_;
                icon_ = reinterpret_cast<HICON>(wParam);
                InvalidateRect(hwnd, nullptr, TRUE);
                return reinterpret_cast<LRESULT>(old);
            }
            // Reporting the background as erased leaves all filling to Paint, so the control is
            // filled once per paint.
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: Paint(hwnd, style); return 0;
            case WM_SETTEXT: {
                // The default handler stores the text first, so the repaint queued after it draws
                // the new text.
                LRESULT r = DefWindowProcA(hwnd, message, wParam, lParam);
                InvalidateRect(hwnd, nullptr, TRUE);
                return r;
            }
            default: return DefWindowProcA(hwnd, message, wParam, lParam);
        }
    }

private:
    // Draws by style type. Frames only outline the client rectangle; icons and texts first fill it
    // with the button-face colour.
    void Paint(HWND hwnd, DWORD style) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT r;
        GetClientRect(hwnd, &r);
        switch (style & SS_TYPEMASK) {
            case SS_BLACKFRAME:
                // A frame only: what lies inside is left as it is.
                gdi::FrameRectColor(dc, r, GetSysColor(COLOR_WINDOWFRAME));
                break;
            case SS_ICON:
                FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
                // The icon is drawn at the top-left corner, unscaled.
                if (icon_) DrawIcon(dc, 0, 0, icon_);
                break;
            default: {
                FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
                SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
                SetBkMode(dc, TRANSPARENT);
                // A disabled control draws its text in the gray text colour.
                SetTextColor(dc, GetSysColor(IsWindowEnabled(hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
                UINT format = DT_LEFT | DT_WORDBREAK;
                // A label one line high stays on its line: a second line would be cut off
                // entirely, while a line a little too long for the substitute face loses only
                // its last pixels.
                TEXTMETRICA tm{};
                GetTextMetricsA(dc, &tm);
                // For example, with tmHeight 16 a client 30 pixels high is below 32 and gets a
                // single line, while a client 32 high wraps words.
                if (tm.tmHeight > 0 && r.bottom < 2 * tm.tmHeight) format = DT_LEFT | DT_SINGLELINE;
                if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
                // The text is drawn into the client rectangle itself, with no inset.
                gdi::DrawTextU32(dc, win::WindowText(hwnd), &r, format);
                break;
            }
        }
        EndPaint(hwnd, &ps);
    }

    // Only WM_CREATE and STM_SETICON set this, and Paint reads it for SS_ICON controls.
    HICON icon_ = nullptr;
};

}  // namespace

std::unique_ptr<win::WindowClass> CreateStaticClass() { return std::make_unique<StaticClass>(); }

// Maps a window class name to its implementation with an exact, case-sensitive match. Only Edit
// takes the style; any other name gives null.
std::unique_ptr<win::WindowClass> CreateControlClass(std::string_view className, DWORD style) {
    if (className == "Button") return CreateButtonClass();
    if (className == "Static") return CreateStaticClass();
    if (className == "Edit") return CreateEditClass(style);
    return nullptr;
}

}  // namespace platform::controls

// Climbs parents until one lacks WS_CHILD, which is the first top-level ancestor. A control with
// no parent gives null.
HWND GetParentDialog(HWND control) {
    HWND parent = GetParent(control);
    while (parent && (GetWindowLongA(parent, GWL_STYLE) & WS_CHILD)) parent = GetParent(parent);
    return parent;
}
