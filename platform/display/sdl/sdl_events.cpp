// Waiting for input and translating SDL's events into the display's.
//
// The wait is the backend's own: SDL is pumped, then the connection's descriptor is polled with
// the registered wait sources. SDL's own wait would, on X11, wake itself by sending an event to
// the newest window over a second connection; when that window is a box the program closes at
// the same moment, a busy server may see the send after the destroy and report a BadWindow
// about a window that no longer exists.
#include <unistd.h>
#include <algorithm>
#include <cstdio>

#include "platform/display/sdl/ibus/ibus_client.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/display/sdl/sdl_text_input.h"
#include "platform/display/sdl/wayland/wayland_session.h"
#include "platform/display/sdl/x11/x11_session.h"

namespace platform::display::sdl {

namespace {

UINT VirtualKeyFromSdl(SDL_Keycode key) {
    if (key >= SDLK_a && key <= SDLK_z) return static_cast<UINT>('A' + (key - SDLK_a));
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<UINT>('0' + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<UINT>(0x70 + (key - SDLK_F1));
    switch (key) {
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_TAB: return VK_TAB;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_RETURN;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_SPACE: return VK_SPACE;
        case SDLK_PAGEUP: return VK_PRIOR;
        case SDLK_PAGEDOWN: return VK_NEXT;
        case SDLK_END: return VK_END;
        case SDLK_HOME: return VK_HOME;
        case SDLK_LEFT: return VK_LEFT;
        case SDLK_UP: return VK_UP;
        case SDLK_RIGHT: return VK_RIGHT;
        case SDLK_DOWN: return VK_DOWN;
        case SDLK_INSERT: return VK_INSERT;
        case SDLK_DELETE: return VK_DELETE;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return VK_SHIFT;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return VK_CONTROL;
        case SDLK_LALT:
        case SDLK_RALT: return VK_MENU;
        case SDLK_APPLICATION: return VK_APPS;
        default: return 0;
    }
}

void Modifiers(Event& out) {
    const SDL_Keymod mod = SDL_GetModState();
    out.shift = (mod & KMOD_SHIFT) != 0;
    out.ctrl = (mod & KMOD_CTRL) != 0;
    out.alt = (mod & KMOD_ALT) != 0;
}

// While a key is held on Wayland, SDL makes its repeats itself on the clock, not from the
// connection, so the wait wakes often enough to let them through.
constexpr int kKeyRepeatPollMs = 10;

}  // namespace

Display::WaitResult SdlDisplay::WaitEvent(Event& event, int timeoutMs) {
    const std::uint64_t start = SDL_GetTicks64();
    for (;;) {
        if (inputMethod_ && NextFromInputMethod(event)) return WaitResult::Event;
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
            if (inputMethod_ && HoldForInputMethod(e)) {
                if (NextFromInputMethod(event)) return WaitResult::Event;
                continue;
            }
            if (Translate(e, event)) return WaitResult::Event;
        }
        int remaining = -1;
        if (timeoutMs >= 0) {
            const std::uint64_t elapsed = SDL_GetTicks64() - start;
            if (elapsed >= static_cast<std::uint64_t>(timeoutMs)) return WaitResult::Timeout;
            remaining = timeoutMs - static_cast<int>(elapsed);
        }
        if (WaitForInput(remaining)) return WaitResult::Woken;
    }
}

bool SdlDisplay::WaitForInput(int timeoutMs) {
    SDL_Window* any = AnySdlWindow();
    if (driver_ == Driver::Wayland && !keysHeld_.empty()) {
        timeoutMs = timeoutMs < 0 ? kKeyRepeatPollMs : std::min(timeoutMs, kKeyRepeatPollMs);
    }
    std::vector<pollfd>& fds = pollScratch_;
    fds.clear();
    std::optional<wayland::ReadGuard> waylandRead;
    if (driver_ == Driver::X11 && any) {
        if (x11::HasBufferedEvents(any)) return false;
        if (auto fd = x11::ConnectionDescriptor(any)) fds.push_back(pollfd{*fd, POLLIN, 0});
    } else if (driver_ == Driver::Wayland && any) {
        waylandRead.emplace(any);
        const auto fd = waylandRead->Descriptor();
        if (!fd) return false;  // events are queued already
        fds.push_back(pollfd{*fd, POLLIN, 0});
    }
    if (fds.empty()) {
        // No connection to watch yet (no window has been made): look again shortly.
        timeoutMs = timeoutMs < 0 ? 10 : std::min(timeoutMs, 10);
    }
    const std::size_t connectionFds = fds.size();
    std::vector<std::size_t> firsts;
    for (WaitSource* source : WaitSources()) {
        firsts.push_back(fds.size());
        source->Prepare(fds, timeoutMs);
    }
    const int ready = ::poll(fds.data(), fds.size(), timeoutMs);
    if (waylandRead) waylandRead->Finish(ready > 0 && connectionFds && (fds[0].revents & POLLIN));
    const auto& sources = WaitSources();
    bool worked = false;
    for (std::size_t i = 0; i < sources.size() && i < firsts.size(); ++i) {
        const std::size_t end = i + 1 < firsts.size() ? firsts[i + 1] : fds.size();
        worked |= sources[i]->Dispatch(std::span<const pollfd>(fds.data() + firsts[i], end - firsts[i]));
    }
    return worked;
}

void SdlDisplay::RouteToOverlay(Event& out) {
    // A popup drawn inside its host gets the host's pointer events over it, in its own pixels.
    auto [id, popup] = OverlayAt(out.window, out.x, out.y);
    if (!popup) return;
    SdlWindow* host = Find(out.window);
    const POINT at = OverlayOrigin(*popup, *host);
    out.window = id;
    out.x -= at.x;
    out.y -= at.y;
}

bool SdlDisplay::Translate(const SDL_Event& e, Event& out) {
    out = Event{};
    switch (e.type) {
        case SDL_MOUSEMOTION:
            out.type = EventType::MouseMove;
            out.window = NativeFromSdl(e.motion.windowID);
            if (!out.window) return false;  // a window already gone
            out.x = e.motion.x / scale_;
            out.y = e.motion.y / scale_;
            RouteToOverlay(out);
            Modifiers(out);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
            out.window = NativeFromSdl(e.button.windowID);
            if (!out.window) return false;
            out.x = e.button.x / scale_;
            out.y = e.button.y / scale_;
            RouteToOverlay(out);
            out.clicks = e.button.clicks;
            out.button = e.button.button == SDL_BUTTON_RIGHT ? MouseButton::Right
                : e.button.button == SDL_BUTTON_MIDDLE       ? MouseButton::Middle
                                                             : MouseButton::Left;
            // Drags keep reporting outside the window while a button is held.
            SDL_CaptureMouse(e.type == SDL_MOUSEBUTTONDOWN ? SDL_TRUE : SDL_FALSE);
            Modifiers(out);
            return true;
        case SDL_MOUSEWHEEL:
            out.type = EventType::MouseWheel;
            out.window = NativeFromSdl(e.wheel.windowID);
            if (!out.window) return false;
            out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            Modifiers(out);
            return out.wheel != 0;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.type == SDL_KEYDOWN) keysHeld_.insert(e.key.keysym.sym);
            else keysHeld_.erase(e.key.keysym.sym);
            // Keys go to the program's focus, whichever native window SDL saw them in.
            out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
            out.window = NativeFromSdl(e.key.windowID);
            out.vk = VirtualKeyFromSdl(e.key.keysym.sym);
            out.repeat = e.key.repeat != 0;
            out.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
            out.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
            out.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
            return out.vk != 0;
        case SDL_TEXTINPUT:
            out.type = EventType::Text;
            out.window = NativeFromSdl(e.text.windowID);
            out.text = e.text.text;
            return true;
        case SDL_TEXTEDITING:
        case SDL_TEXTEDITING_EXT: out.window = NativeFromSdl(TranslateComposition(e, out)); return true;
        case SDL_QUIT:
            if (driver_ == Driver::Wayland && wayland::ConnectionFailed(AnySdlWindow())) {
                // The compositor is gone: nothing can be shown or saved through it any more, and
                // closing windows on the dead connection would only fail.
                std::fprintf(stderr, "%s: the connection to the display was lost\n", programName_.c_str());
                std::fflush(stderr);
                _exit(1);
            }
            // The session ends or the process was asked to stop: the program ends as if its
            // windows had been closed.
            out.type = EventType::Quit;
            return true;
        case SDL_WINDOWEVENT:
            out.window = NativeFromSdl(e.window.windowID);
            if (!out.window) return false;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE: out.type = EventType::CloseRequested; return true;
                case SDL_WINDOWEVENT_MOVED:
                    if (driver_ == Driver::Wayland) return false;  // Wayland doesn't say where windows are
                    if (SdlWindow* w = Find(out.window)) {
                        w->x = e.window.data1 / scale_;
                        w->y = e.window.data2 / scale_;
                    }
                    out.type = EventType::Moved;
                    out.x = e.window.data1 / scale_;
                    out.y = e.window.data2 / scale_;
                    return true;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_DISPLAY_CHANGED: out.type = EventType::Exposed; return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (SDL_IsTextInputActive()) InputMethodFocus(true);
                    out.type = EventType::FocusGained;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    InputMethodFocus(false);
                    keysHeld_.clear();
                    out.type = EventType::FocusLost;
                    return true;
                default: return false;
            }
        default: return false;
    }
}

}  // namespace platform::display::sdl
