// Keys and typed text: the keys held, key messages to the focus, and the characters that
// TranslateMessage makes of keys.
#include "platform/base/codepage.h"
#include "platform/windows/message_state.h"

namespace platform::win {

void HandleKey(const display::Event& ev) {
    MessageState& s = State();
    const bool down = ev.type == display::EventType::KeyDown;
    if (down) s.keysDown.insert(ev.vk);
    else s.keysDown.erase(ev.vk);
    // Modifier state follows what the display says, whatever was missed while unfocused.
    auto sync = [&](UINT vk, bool held) {
        if (held) s.keysDown.insert(vk);
        else if (vk != ev.vk || !down) s.keysDown.erase(vk);
    };
    sync(VK_SHIFT, ev.shift);
    sync(VK_CONTROL, ev.ctrl);
    sync(VK_MENU, ev.alt);
    HWND target = GetFocus();
    if (!target) target = GetActiveWindow();
    if (!target) return;
    if (Window* top = TopLevelOf(target); !top || (top->style & WS_DISABLED)) return;
    const bool system = ev.alt || ev.vk == VK_F10;
    UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lp = 1;
    if (ev.alt) lp |= 1 << 29;
    if (ev.repeat) lp |= 1 << 30;
    if (!down) lp |= static_cast<LPARAM>(3) << 30;
    PostMessageA(target, message, ev.vk, lp);
}

void HandleText(const display::Event& ev) {
    HWND target = GetFocus();
    if (!target) return;
    if (Window* top = TopLevelOf(target); !top || (top->style & WS_DISABLED)) return;
    for (char32_t c : DecodeUtf8(ev.text)) {
        if (c < 0x20 || c == 0x7F) continue;  // control characters come from the keys themselves
        PostMessageA(target, WM_CHAR, static_cast<WPARAM>(c), 1);
    }
}

bool KeyIsDown(UINT vk) { return State().keysDown.count(vk) != 0; }

}  // namespace platform::win

using namespace platform;
using namespace platform::win;

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
    WPARAM ch = 0;
    switch (msg->wParam) {
        case VK_RETURN: ch = '\r'; break;
        case VK_BACK: ch = 8; break;
        case VK_TAB: ch = '\t'; break;
        case VK_ESCAPE: ch = 27; break;
        case VK_SPACE:
            if (msg->message == WM_SYSKEYDOWN) ch = ' ';
            break;
        default:
            if (msg->message == WM_SYSKEYDOWN && msg->wParam >= 'A' && msg->wParam <= 'Z')
                ch = msg->wParam + ('a' - 'A');
            break;
    }
    if (!ch) return FALSE;
    const UINT charMessage = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    if (charMessage == WM_CHAR && ch == ' ') return FALSE;
    // The character comes right after its key, ahead of anything already queued.
    State().queue.push_front(MSG{msg->hwnd, charMessage, ch, msg->lParam, msg->time, msg->pt});
    return TRUE;
}

short GetKeyState(int virtualKey) { return KeyIsDown(static_cast<UINT>(virtualKey)) ? static_cast<short>(0x8000) : 0; }
