// The desktop's input method on X11 through the layer's own IBus client (ibus/ibus_client.h):
// whether it takes over from SDL's, which keys go to it, the events held for its answers, and
// what it sends made into the display's events.
#include <cstdlib>
#include <cstring>

#include <SDL_syswm.h>

#include "platform/display/sdl/ibus/ibus_address.h"
#include "platform/display/sdl/ibus/ibus_client.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/display/sdl/sdl_text_input.h"
#include "platform/display/sdl/x11/x11_session.h"

namespace platform::display::sdl {

namespace {

std::string_view Variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// X keysyms of the keys the program acts on, for a key the input method sends back.
UINT VirtualKeyFromKeysym(std::uint32_t keysym) {
    if (keysym >= 'a' && keysym <= 'z') return keysym - 'a' + 'A';
    if ((keysym >= 'A' && keysym <= 'Z') || (keysym >= '0' && keysym <= '9')) return keysym;
    if (keysym >= 0xffbe && keysym <= 0xffc9) return 0x70 + (keysym - 0xffbe);  // F1..F12
    switch (keysym) {
        case 0xff08: return VK_BACK;
        case 0xff09: return VK_TAB;
        case 0xff0d:
        case 0xff8d: return VK_RETURN;
        case 0xff1b: return VK_ESCAPE;
        case 0x0020: return VK_SPACE;
        case 0xff55: return VK_PRIOR;
        case 0xff56: return VK_NEXT;
        case 0xff57: return VK_END;
        case 0xff50: return VK_HOME;
        case 0xff51: return VK_LEFT;
        case 0xff52: return VK_UP;
        case 0xff53: return VK_RIGHT;
        case 0xff54: return VK_DOWN;
        case 0xff63: return VK_INSERT;
        case 0xffff: return VK_DELETE;
        default: return 0;
    }
}

}  // namespace

std::optional<std::string> OwnInputMethodAddress() {
    // Only on X11, where SDL passes on the X key events the client needs.
    const std::string_view driver = Variable("SDL_VIDEODRIVER");
    if (Variable("DISPLAY").empty() || (!driver.empty() && driver != "x11")) return std::nullopt;
    // Only where SDL itself would have used IBus: not when the user asks for fcitx.
    const std::string_view module = Variable("SDL_IM_MODULE");
    if (!module.empty() && module != "ibus") return std::nullopt;
    if (module.empty() && Variable("XMODIFIERS").find("@im=fcitx") != std::string_view::npos) return std::nullopt;
    return ibus::FindAddress();
}

void SdlDisplay::StartInputMethod(const std::string& address) {
    inputMethod_ = std::make_unique<ibus::Client>(address);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

bool SdlDisplay::HoldForInputMethod(const SDL_Event& e) {
    switch (e.type) {
        case SDL_SYSWMEVENT: {
            const auto key = x11::KeyOf(e.syswm.msg);
            if (!key) return true;
            // Keys go to the input method only while a text box has the keyboard, as SDL's own
            // client did.
            if (SDL_IsTextInputActive() && inputMethod_->Usable()) {
                inputMethod_->SendKey(ibus::RawKey{key->keysym, key->keycode, key->state, key->release});
            } else {
                inputMethod_->PassKeyOn();
            }
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP:
        case SDL_TEXTINPUT: return inputMethod_->Hold(e);
        default: return false;
    }
}

bool SdlDisplay::NextFromInputMethod(Event& out) {
    while (auto item = inputMethod_->Next()) {
        out = Event{};
        switch (item->kind) {
            case ibus::Output::Kind::Event:
                if (Translate(item->event, out)) return true;
                break;
            case ibus::Output::Kind::Commit:
                out.type = EventType::Text;
                out.window = NativeFromSdl(SDL_GetWindowID(SDL_GetKeyboardFocus()));
                out.text = item->text;
                return true;
            case ibus::Output::Kind::Composition: {
                out.type = EventType::Composition;
                out.window = NativeFromSdl(SDL_GetWindowID(SDL_GetKeyboardFocus()));
                out.text = item->text;
                const CompositionMarks marks = MarksFromIme(out.text, item->start, item->length);
                out.compositionCursor = marks.cursor;
                out.clauseStart = marks.clauseStart;
                out.clauseLength = marks.clauseLength;
                return true;
            }
            case ibus::Output::Kind::Key:
                out.type = item->key.release ? EventType::KeyUp : EventType::KeyDown;
                out.window = NativeFromSdl(SDL_GetWindowID(SDL_GetKeyboardFocus()));
                out.vk = VirtualKeyFromKeysym(item->key.keysym);
                out.shift = (item->key.state & 1u) != 0;
                out.ctrl = (item->key.state & 4u) != 0;
                out.alt = (item->key.state & 8u) != 0;
                if (out.vk != 0) return true;
                break;
        }
    }
    return false;
}

void SdlDisplay::InputMethodFocus(bool focused) {
    if (inputMethod_) inputMethod_->Focus(focused);
}

void SdlDisplay::InputMethodCaret(SDL_Window* window, const SDL_Rect& caret) {
    if (!inputMethod_ || !window) return;
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    inputMethod_->SetCaret(SDL_Rect{x + caret.x, y + caret.y, caret.w, caret.h});
}

}  // namespace platform::display::sdl
