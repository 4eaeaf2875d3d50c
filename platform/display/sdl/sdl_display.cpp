// The SDL display: a borderless native window for each top-level window, input from the
// desktop (mouse, keyboard, the input method's text), the clipboard. On a high-density screen
// every surface is shown doubled (or more), so the program keeps seeing 96-DPI pixels.
#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/display/display.h"
#include "platform/display/sdl/sdl_selections.h"
#include "platform/display/sdl/sdl_text_input.h"

namespace platform::display {

namespace {

// Letters map to 'A'..'Z', digits to '0'..'9', and F1..F12 to 0x70 onward (F12 gives 0x7B). Left
// and right modifiers share one code, and both Enter keys give VK_RETURN. Anything unlisted gives
// 0, and Translate drops such keys.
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

// window stays null until the first show; params and the 96-DPI position are kept so that Realize
// can build the native window later.
struct SdlWindow {
    SDL_Window* window = nullptr;
    NativeWindowParams params;
    int x = 0;  // where the window belongs, in 96-DPI pixels
    int y = 0;
    Surface icon;
};

// Declared ahead so that Realize can register it; defined after the class because it calls HitAt.
SDL_HitTestResult HitTest(SDL_Window*, const SDL_Point* area, void* data);

class SdlDisplay : public Display {
public:
    // Every size or position going to SDL is multiplied by scale_, and every coordinate coming
    // back is divided by it.
    explicit SdlDisplay(int scale) : scale_(scale) {}

    // Native windows are destroyed before SDL_Quit shuts down the video subsystem.
    ~SdlDisplay() override {
        for (auto& [id, w] : windows_) {
            if (w->window) SDL_DestroyWindow(w->window);
        }
        SDL_Quit();
    }

    NativeId CreateNativeWindow(const NativeWindowParams& params) override {
        // The native window is made when it is first shown, where the window then stands:
        // without a window manager, a window moved before it is mapped stays where it was made.
        auto record = std::make_unique<SdlWindow>();
        record->params = params;
        record->x = params.frame.left;
        record->y = params.frame.top;
        // Ids start at 1, so 0, which NativeFromSdl returns for unknown windows, never names a
        // window.
        const NativeId id = nextId_++;
        windows_[id] = std::move(record);
        return id;
    }

    // Does nothing once the window exists. The window is created hidden, so ShowNativeWindow can
    // position it before it appears. Windows that take no focus become always-on-top popups. A
    // frame 100 wide at scale 2 gives 200 device pixels. A pending icon is applied here.
    bool Realize(NativeId id, SdlWindow& w) {
        if (w.window) return true;
        Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
        if (!w.params.taskbarEntry) flags |= SDL_WINDOW_SKIP_TASKBAR;
        if (!w.params.takesFocus) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP;
        const int width = (w.params.frame.right - w.params.frame.left) * scale_;
        const int height = (w.params.frame.bottom - w.params.frame.top) * scale_;
        w.window = SDL_CreateWindow(w.params.titleUtf8.c_str(), w.x * scale_, w.y * scale_, width, height, flags);
        if (!w.window) return false;
        bySdlId_[SDL_GetWindowID(w.window)] = id;
        SDL_SetWindowHitTest(w.window, HitTest, this);
        if (w.icon.Width() > 0) ApplyIcon(w);
        return true;
    }

    // The SDL id mapping is removed too, so events still queued for the window translate to window
    // 0.
    void DestroyNativeWindow(NativeId id) override {
        auto it = windows_.find(id);
        if (it == windows_.end()) return;
        if (it->second->window) {
            bySdlId_.erase(SDL_GetWindowID(it->second->window));
            SDL_DestroyWindow(it->second->window);
        }
        windows_.erase(it);
    }

    // If creation fails, the window simply stays unshown. Only windows that take focus are raised.
    void ShowNativeWindow(NativeId id, bool show) override {
        SdlWindow* w = Find(id);
        if (!w) return;
        if (show) {
            if (!Realize(id, *w)) return;
            SDL_ShowWindow(w->window);
            // Without a window manager, the position given at creation isn't always kept.
            SDL_SetWindowPosition(w->window, w->x * scale_, w->y * scale_);
            if (w->params.takesFocus) SDL_RaiseWindow(w->window);
        } else if (w->window) {
            SDL_HideWindow(w->window);
        }
    }

    // Recorded even before the window exists, so Realize and Show place it there.
    void MoveNativeWindow(NativeId id, int x, int y) override {
        if (SdlWindow* w = Find(id)) {
            w->x = x;
            w->y = y;
            if (w->window) SDL_SetWindowPosition(w->window, x * scale_, y * scale_);
        }
    }

    void SetTitle(NativeId id, const std::string& titleUtf8) override {
        if (SdlWindow* w = Find(id)) {
            w->params.titleUtf8 = titleUtf8;
            if (w->window) SDL_SetWindowTitle(w->window, titleUtf8.c_str());
        }
    }

    // The icon is kept in the record and applied now or when the window is realized.
    void SetIcon(NativeId id, const Surface& icon) override {
        SdlWindow* w = Find(id);
        if (!w) return;
        w->icon = icon;
        if (w->window) ApplyIcon(*w);
    }

    // Wraps the icon's pixels as ARGB with a pitch of four bytes per pixel, without copying; the
    // wrapper is freed once SDL_SetWindowIcon returns.
    void ApplyIcon(SdlWindow& w) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(w.icon.Data(), w.icon.Width(), w.icon.Height(), 32,
                                                            w.icon.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        SDL_SetWindowIcon(w.window, s);
        SDL_FreeSurface(s);
    }

    void Raise(NativeId id) override {
        if (SdlWindow* w = Find(id); w && w->window) SDL_RaiseWindow(w->window);
    }

    // The surface is wrapped as 32-bit RGB and only the dirty rectangle is copied and updated,
    // scaled. For example, dirty (10,20)-(30,40) at scale 2 becomes the destination 20,40 of size
    // 40x40. A window not yet realized ignores the call.
    void Present(NativeId id, const Surface& surface, const RECT& dirty) override {
        SdlWindow* w = Find(id);
        if (!w || !w->window) return;
        SDL_Surface* target = SDL_GetWindowSurface(w->window);
        if (!target) return;
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Pixel*>(surface.Data()), surface.Width(),
                                                                 surface.Height(), 32, surface.Width() * 4,
                                                                 SDL_PIXELFORMAT_RGB888);
        if (!source) return;
        SDL_Rect src{dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top};
        SDL_Rect dst{src.x * scale_, src.y * scale_, src.w * scale_, src.h * scale_};
        if (scale_ == 1) SDL_BlitSurface(source, &src, target, &dst);
        else SDL_BlitScaled(source, &src, target, &dst);
        SDL_FreeSurface(source);
        SDL_UpdateWindowSurfaceRects(w->window, &dst, 1);
    }

    // A negative timeout waits without limit; 0 from SDL means a timeout. Events that Translate
    // drops are skipped, and waiting continues.
    WaitResult WaitEvent(Event& event, int timeoutMs) override {
        for (;;) {
            SDL_Event e;
            const int got = timeoutMs < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, timeoutMs);
            if (!got) return WaitResult::Timeout;
            if (Translate(e, event)) return WaitResult::Event;
        }
    }

    std::uint64_t NowMs() override { return SDL_GetTicks64(); }

    // Display 0 is measured in 96-DPI pixels; if SDL cannot tell, 1024x768 is assumed.
    SIZE ScreenSize() override {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(0, &r) != 0) return SIZE{1024, 768};
        return SIZE{r.w / scale_, r.h / scale_};
    }

    std::optional<std::string> ClipboardText() override { return ReadSdlClipboard(); }
    void SetClipboardText(const std::string& utf8) override { WriteSdlClipboard(utf8); }
    std::optional<std::string> PrimarySelectionText() override { return ReadSdlPrimarySelection(); }
    void SetPrimarySelectionText(const std::string& utf8) override { WriteSdlPrimarySelection(utf8); }

    // The caret is scaled to device pixels so the input method's candidate window lands next to
    // it; text input is started only when inactive.
    void StartTextInput(NativeId, const RECT& caret) override {
        SDL_Rect r{caret.left * scale_, caret.top * scale_, (caret.right - caret.left) * scale_, (caret.bottom - caret.top) * scale_};
        SDL_SetTextInputRect(&r);
        if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    }

    void StopTextInput() override {
        if (SDL_IsTextInputActive()) SDL_StopTextInput();
    }

    void Beep() override {
        // No sound device is assumed; the window flashes instead.
        if (SDL_Window* focus = SDL_GetKeyboardFocus()) SDL_FlashWindow(focus, SDL_FLASH_BRIEFLY);
    }

    // SDL gives device pixels, divided back for the window's own hit test; windows without one are
    // all client area.
    HitArea HitAt(SDL_Window* window, int x, int y) {
        SdlWindow* w = Find(NativeFromSdl(SDL_GetWindowID(window)));
        if (!w || !w->params.hitTest) return HitArea::Client;
        return w->params.hitTest(x / scale_, y / scale_);
    }

private:
    NativeId NativeFromSdl(Uint32 sdlId) const {
        auto it = bySdlId_.find(sdlId);
        return it == bySdlId_.end() ? 0 : it->second;
    }

    SdlWindow* Find(NativeId id) {
        auto it = windows_.find(id);
        return it == windows_.end() ? nullptr : it->second.get();
    }

    // Mouse events carry no modifier state, so the keyboard's current state is read; key events
    // use their own.
    void Modifiers(Event& out) {
        const SDL_Keymod mod = SDL_GetModState();
        out.shift = (mod & KMOD_SHIFT) != 0;
        out.ctrl = (mod & KMOD_CTRL) != 0;
        out.alt = (mod & KMOD_ALT) != 0;
    }

    // Returns false for events the program doesn't receive. out is reset first so no field carries
    // over from the previous event.
    bool Translate(const SDL_Event& e, Event& out) {
        out = Event{};
        switch (e.type) {
            case SDL_MOUSEMOTION:
                out.type = EventType::MouseMove;
                out.window = NativeFromSdl(e.motion.windowID);
                out.x = e.motion.x / scale_;
                out.y = e.motion.y / scale_;
                Modifiers(out);
                return true;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                out.type = e.type == SDL_MOUSEBUTTONDOWN ? EventType::MouseDown : EventType::MouseUp;
                out.window = NativeFromSdl(e.button.windowID);
                out.x = e.button.x / scale_;
                out.y = e.button.y / scale_;
                out.clicks = e.button.clicks;
                // Any button other than right or middle, extra buttons included, counts as left.
                out.button = e.button.button == SDL_BUTTON_RIGHT    ? MouseButton::Right
                             : e.button.button == SDL_BUTTON_MIDDLE ? MouseButton::Middle
                                                                    : MouseButton::Left;
                // Drags keep reporting outside the window while a button is held.
                SDL_CaptureMouse(e.type == SDL_MOUSEBUTTONDOWN ? SDL_TRUE : SDL_FALSE);
                Modifiers(out);
                return true;
            case SDL_MOUSEWHEEL:
                out.type = EventType::MouseWheel;
                out.window = NativeFromSdl(e.wheel.windowID);
                // Flipped scrolling is negated so the sign means the same direction either way.
                // Events with no vertical movement are dropped.
                out.wheel = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
                Modifiers(out);
                return out.wheel != 0;
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                out.type = e.type == SDL_KEYDOWN ? EventType::KeyDown : EventType::KeyUp;
                out.window = NativeFromSdl(e.key.windowID);
                out.vk = VirtualKeyFromSdl(e.key.keysym.sym);
                out.repeat = e.key.repeat != 0;
                out.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
                out.ctrl = (e.key.keysym.mod & KMOD_CTRL) != 0;
                out.alt = (e.key.keysym.mod & KMOD_ALT) != 0;
                // Keys with no virtual-key mapping are dropped.
                return out.vk != 0;
            case SDL_TEXTINPUT:
                out.type = EventType::Text;
                out.window = NativeFromSdl(e.text.windowID);
                out.text = e.text.text;
                return true;
            case SDL_TEXTEDITING:
            case SDL_TEXTEDITING_EXT: out.window = NativeFromSdl(TranslateComposition(e, out)); return true;
            case SDL_QUIT:
                // The session ends or the process was asked to stop: the program ends as if
                // its windows had been closed.
                out.type = EventType::Quit;
                return true;
            case SDL_WINDOWEVENT:
                out.window = NativeFromSdl(e.window.windowID);
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_CLOSE: out.type = EventType::CloseRequested; return true;
                    case SDL_WINDOWEVENT_MOVED:
                        if (SdlWindow* w = Find(NativeFromSdl(e.window.windowID))) {
                            // The record follows the window manager's placement, so a later
                            // Realize or Show uses where the window actually is.
                            w->x = e.window.data1 / scale_;
                            w->y = e.window.data2 / scale_;
                        }
                        out.type = EventType::Moved;
                        out.x = e.window.data1 / scale_;
                        out.y = e.window.data2 / scale_;
                        return true;
                    case SDL_WINDOWEVENT_EXPOSED:
                    case SDL_WINDOWEVENT_SHOWN:
                    // Showing and resizing are reported as exposure so the program repaints.
                    case SDL_WINDOWEVENT_SIZE_CHANGED: out.type = EventType::Exposed; return true;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: out.type = EventType::FocusGained; return true;
                    case SDL_WINDOWEVENT_FOCUS_LOST: out.type = EventType::FocusLost; return true;
                    default: return false;
                }
            default: return false;
        }
    }

    int scale_;
    NativeId nextId_ = 1;
    std::map<NativeId, std::unique_ptr<SdlWindow>> windows_;
    std::map<Uint32, NativeId> bySdlId_;
};

// Caption areas become draggable, letting a borderless window be moved by dragging them;
// everything else behaves normally.
SDL_HitTestResult HitTest(SDL_Window* window, const SDL_Point* area, void* data) {
    auto* display = static_cast<SdlDisplay*>(data);
    return display->HitAt(window, area->x, area->y) == HitArea::Caption ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

// A value of 1 to 8 from the scale variable in the environment wins. Otherwise the horizontal DPI
// divided by 96 is rounded up from .75: 144 DPI gives 1.75, so 1; 168 gives exactly 2; 192 gives
// 2.25, so 2. The result is clamped to 1..8, and 1 is used when the DPI is unknown.
int ScaleFactor() {
    if (const char* env = std::getenv("KOMALORE_SCALE"); env && *env) {
        const int s = std::atoi(env);
        if (s >= 1 && s <= 8) return s;
    }
    float ddpi = 0;
    float hdpi = 0;
    float vdpi = 0;
    if (SDL_GetDisplayDPI(0, &ddpi, &hdpi, &vdpi) == 0 && hdpi > 0) {
        return std::clamp(static_cast<int>(hdpi / 96.0f + 0.25f), 1, 8);
    }
    return 1;
}

}  // namespace

// The hints are set before SDL_Init. On failure the caller gets SDL's message, or a fallback text
// when SDL gives none. ScaleFactor runs after SDL_Init because it asks SDL for the DPI.
std::unique_ptr<Display> OpenSdlDisplay(std::string& error) {
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    RequestWholeCompositions();
    // Closing a window is the program's own business (it may be the owner of an open box); a
    // quit comes only from the session or a signal.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A value of "0" keeps the desktop compositor running while these windows are shown.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        if (error.empty()) error = "no video device";
        return nullptr;
    }
    // Text input stays off until StartTextInput is called with a caret.
    SDL_StopTextInput();
    return std::make_unique<SdlDisplay>(ScaleFactor());
}

}  // namespace platform::display
