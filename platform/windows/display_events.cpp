// The display's events as the window manager takes them: input goes to the mouse, keyboard and
// composition handlers; closing, moving, exposing and focusing act on the top-level window.
#include "platform/windows/message_state.h"

namespace platform::win {

// A linear scan of every window; returns null when no top-level window has this native id.
Window* TopLevelByNative(display::NativeId id) {
    for (HWND hwnd : AllWindows()) {
        Window* w = Find(hwnd);
        if (w && w->IsTopLevel() && w->native == id) return w;
    }
    return nullptr;
}

// The enabled window that a disabled owner's input is redirected to: its newest owned popup.
HWND EnabledPopupOf(HWND owner) {
    // A visible but disabled popup is searched in turn. For example, an owner has a disabled
    // dialog, and the dialog has an enabled message box: the search returns the message box.
    // Hidden popups are skipped.
    std::vector<HWND> all = AllWindows();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        Window* w = Find(*it);
        if (w && w->IsTopLevel() && w->owner == owner && (w->style & WS_VISIBLE)) {
            if (!(w->style & WS_DISABLED)) return *it;
            if (HWND deeper = EnabledPopupOf(*it)) return deeper;
        }
    }
    return nullptr;
}

void TranslateDisplayEvent(const display::Event& ev) {
    using display::EventType;
    switch (ev.type) {
        case EventType::MouseMove:
        case EventType::MouseDown:
        case EventType::MouseUp:
        case EventType::MouseWheel: HandleMouse(ev); break;
        case EventType::KeyDown:
        case EventType::KeyUp:
            // A key that shows the input method has gone first ends the composition with an empty
            // event, so the focus gets WM_IME_ENDCOMPOSITION before the key message.
            if (!State().composition.text.empty() && KeyShowsInputMethodGone(ev)) {
                display::Event end;
                end.type = EventType::Composition;
                HandleComposition(end);
            }
            HandleKey(ev);
            break;
        case EventType::Text: HandleText(ev); break;
        case EventType::Composition: HandleComposition(ev); break;
        // Closing a disabled window only activates its enabled popup and never posts SC_CLOSE to
        // the window.
        case EventType::CloseRequested:
            if (Window* top = TopLevelByNative(ev.window)) {
                if (top->style & WS_DISABLED) {
                    if (HWND popup = EnabledPopupOf(top->handle)) SetActiveWindow(popup);
                } else {
                    PostMessageA(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
                }
            }
            break;
        // The window's size is kept, and only its left and top move to the reported position.
        case EventType::Moved:
            if (Window* top = TopLevelByNative(ev.window)) {
                const int w = top->rect.right - top->rect.left;
                const int h = top->rect.bottom - top->rect.top;
                top->rect = RECT{ev.x, ev.y, ev.x + w, ev.y + h};
            }
            break;
        // Exposure marks the whole surface dirty.
        case EventType::Exposed:
            if (Window* top = TopLevelByNative(ev.window)) {
                MarkDirty(*top, RECT{0, 0, top->surface->Width(), top->surface->Height()});
            }
            break;
        case EventType::FocusGained:
            if (Window* top = TopLevelByNative(ev.window)) {
                if (top->style & WS_DISABLED) {
                    if (HWND popup = EnabledPopupOf(top->handle)) SetActiveWindow(popup);
                } else if (GetActiveWindow() != top->handle) {
                    SetActiveWindow(top->handle);
                }
            }
            break;
        // Releases that happen while the window is unfocused never arrive, so every held key is
        // forgotten.
        case EventType::FocusLost: State().keysDown.clear(); break;
        case EventType::Quit: PostQuitMessage(0); break;
    }
}

}  // namespace platform::win
