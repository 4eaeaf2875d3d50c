// The input method's composition as the display reports it, and the messages that tell the
// focused box.
#include "platform/base/codepage.h"
#include "platform/windows/message_state.h"

namespace platform::win {

void HandleComposition(const display::Event& ev) {
    MessageState& s = State();
    HWND target = GetFocus();
    const bool was = !s.composition.text.empty();
    s.composition = Composition{DecodeUtf8(ev.text), ev.compositionCursor, ev.clauseStart, ev.clauseLength};
    if (!target) return;
    if (!was && !s.composition.text.empty()) PostMessageA(target, WM_IME_STARTCOMPOSITION, 0, 0);
    PostMessageA(target, WM_IME_COMPOSITION, 0, 0);
    if (was && s.composition.text.empty()) PostMessageA(target, WM_IME_ENDCOMPOSITION, 0, 0);
}

// An input method that holds a composition takes every key that could change it. When such a
// key reaches the program anyway, the input method has gone (its daemon ended) and will never
// end the composition itself: it is dropped, so that the box shows its own text again. (SDL
// also hands on a key the input method didn't answer within 300 ms, on a loaded machine; the
// input method's next update then shows the composition again.)
bool KeyShowsInputMethodGone(const display::Event& ev) {
    if (ev.type != display::EventType::KeyDown || ev.ctrl || ev.alt) return false;
    switch (ev.vk) {
        case VK_RETURN:
        case VK_BACK:
        case VK_ESCAPE:
        case VK_SPACE: return true;
        default: return (ev.vk >= 'A' && ev.vk <= 'Z') || (ev.vk >= '0' && ev.vk <= '9');
    }
}

const Composition& CurrentComposition() { return State().composition; }

}  // namespace platform::win
