// The SDL display's windows: a borderless native window for each top-level window, made once
// with everything it needs from the start, so that no window is made twice (no framebuffer that
// asks SDL to rebuild it) and an id seen after the first map stays valid until the program
// closes the window. On Wayland, where a popup can't be placed by its client, menus are drawn
// inside the window that owns them.
#include <algorithm>

#include "platform/display/sdl/ibus/ibus_client.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/display/sdl/sdl_selections.h"
#include "platform/display/sdl/x11/x11_session.h"

namespace platform::display::sdl {

namespace {

SDL_HitTestResult HitTest(SDL_Window* window, const SDL_Point* area, void* data) {
    auto* display = static_cast<SdlDisplay*>(data);
    return display->HitAt(window, area->x, area->y) == HitArea::Caption ? SDL_HITTEST_DRAGGABLE : SDL_HITTEST_NORMAL;
}

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

}  // namespace

SdlDisplay::SdlDisplay(Driver driver, int scale, std::string programName,
                       const std::optional<std::string>& inputMethodAddress)
    : driver_(driver), scale_(scale), programName_(std::move(programName)) {
    if (inputMethodAddress && driver_ == Driver::X11) StartInputMethod(*inputMethodAddress);
}

SdlDisplay::~SdlDisplay() {
    inputMethod_.reset();
    for (auto& [id, w] : windows_) {
        w->target.reset();
        if (w->window) SDL_DestroyWindow(w->window);
    }
    SDL_Quit();
}

SdlWindow* SdlDisplay::Find(NativeId id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second.get();
}

NativeId SdlDisplay::NativeFromSdl(Uint32 sdlId) const {
    auto it = bySdlId_.find(sdlId);
    return it == bySdlId_.end() ? 0 : it->second;
}

SDL_Window* SdlDisplay::AnySdlWindow() const {
    for (const auto& [id, w] : windows_) {
        if (w->window) return w->window;
    }
    return nullptr;
}

NativeId SdlDisplay::CreateNativeWindow(const NativeWindowParams& params) {
    // The native window is made when it is first shown, where the window then stands: without a
    // window manager, a window moved before it is mapped stays where it was made.
    auto record = std::make_unique<SdlWindow>();
    record->params = params;
    record->x = params.frame.left;
    record->y = params.frame.top;
    if (driver_ == Driver::Wayland && !params.takesFocus && params.owner) {
        // The owner's own host when the owner is itself drawn inside another window.
        NativeId host = params.owner;
        if (SdlWindow* owner = Find(host); owner && owner->host) host = owner->host;
        record->host = host;
    }
    const NativeId id = nextId_++;
    windows_[id] = std::move(record);
    return id;
}

bool SdlDisplay::Realize(NativeId id, SdlWindow& w) {
    if (w.window) return true;
    Uint32 flags = SDL_WINDOW_BORDERLESS | SDL_WINDOW_HIDDEN;
    if (!w.params.taskbarEntry) flags |= SDL_WINDOW_SKIP_TASKBAR;
    if (!w.params.takesFocus) flags |= SDL_WINDOW_POPUP_MENU | SDL_WINDOW_ALWAYS_ON_TOP;
    // The renderer needs a GL window; asking for it later would make SDL rebuild the window.
    if (driver_ == Driver::Wayland) flags |= SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    w.window = SDL_CreateWindow(w.params.titleUtf8.c_str(), w.x * scale_, w.y * scale_, Width(w.params.frame) * scale_,
                                Height(w.params.frame) * scale_, flags);
    if (!w.window) return false;
    if (driver_ == Driver::Wayland) {
        w.target = RendererTarget::Create(w.window);
        if (!w.target) {
            SDL_DestroyWindow(w.window);
            w.window = nullptr;
            return false;
        }
    }
    bySdlId_[SDL_GetWindowID(w.window)] = id;
    SDL_SetWindowHitTest(w.window, HitTest, this);
    if (SdlWindow* owner = Find(w.params.owner); owner && owner->window && w.params.takesFocus) {
        // Window managers keep a box above its owner and place it there.
        SDL_SetWindowModalFor(w.window, owner->window);
    }
    if (w.icon.Width() > 0) ApplyIcon(w);
    return true;
}

void SdlDisplay::DestroyNativeWindow(NativeId id) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    SdlWindow& w = *it->second;
    if (w.host) {
        if (SdlWindow* host = Find(w.host); host && host->target) {
            host->target->RemoveOverlay(id);
            host->target->Render();
        }
    }
    // Popups drawn inside this window go with it.
    for (auto& [otherId, other] : windows_) {
        if (other->host == id) other->host = 0;
    }
    w.target.reset();
    if (w.window) {
        bySdlId_.erase(SDL_GetWindowID(w.window));
        // Another client may have destroyed it: SDL's hide on the way out would wait for ever.
        if (driver_ == Driver::X11 && !x11::WindowExists(w.window)) x11::EndWaitsForGoneWindow(w.window);
        SDL_DestroyWindow(w.window);
    }
    windows_.erase(it);
}

void SdlDisplay::ShowNativeWindow(NativeId id, bool show) {
    SdlWindow* w = Find(id);
    if (!w) return;
    w->visible = show;
    if (w->host) {
        // Drawn at its next presentation; hidden at once.
        if (!show) {
            if (SdlWindow* host = Find(w->host); host && host->target) {
                host->target->RemoveOverlay(id);
                host->target->Render();
            }
        }
        return;
    }
    // A window another client destroyed stays as the program knows it, and is never shown again.
    if (w->window && driver_ == Driver::X11 && !x11::WindowExists(w->window)) return;
    if (show) {
        if (!Realize(id, *w)) return;
        if (driver_ == Driver::X11 && !w->params.takesFocus) x11::MapWithoutFocus(w->window);
        else SDL_ShowWindow(w->window);
        // Without a window manager, the position given at creation isn't always kept.
        SDL_SetWindowPosition(w->window, w->x * scale_, w->y * scale_);
        if (w->params.takesFocus) Raise(id);
    } else if (w->window) {
        SDL_HideWindow(w->window);
    }
}

void SdlDisplay::MoveNativeWindow(NativeId id, int x, int y) {
    SdlWindow* w = Find(id);
    if (!w) return;
    w->x = x;
    w->y = y;
    if (w->host) {
        if (SdlWindow* host = Find(w->host); host && host->target && w->visible) {
            host->target->MoveOverlay(id, OverlayOrigin(*w, *host));
            host->target->Render();
        }
    } else if (w->window) {
        SDL_SetWindowPosition(w->window, x * scale_, y * scale_);
    }
}

void SdlDisplay::SetTitle(NativeId id, const std::string& titleUtf8) {
    if (SdlWindow* w = Find(id)) {
        w->params.titleUtf8 = titleUtf8;
        if (w->window) SDL_SetWindowTitle(w->window, titleUtf8.c_str());
    }
}

void SdlDisplay::SetIcon(NativeId id, const Surface& icon) {
    SdlWindow* w = Find(id);
    if (!w) return;
    w->icon = icon;
    if (w->window) ApplyIcon(*w);
}

void SdlDisplay::ApplyIcon(SdlWindow& w) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(w.icon.Data(), w.icon.Width(), w.icon.Height(), 32,
                                                        w.icon.Width() * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    SDL_SetWindowIcon(w.window, s);
    SDL_FreeSurface(s);
}

void SdlDisplay::Raise(NativeId id) {
    SdlWindow* w = Find(id);
    if (!w || !w->window) return;
    SDL_RaiseWindow(w->window);
    // A window manager activates the window on SDL's request; without one (a kiosk session, a
    // bare X server) nobody would give it the keyboard, and typing would go nowhere.
    if (driver_ == Driver::X11 && w->params.takesFocus && w->visible) x11::FocusWhenUnmanaged(w->window);
}

POINT SdlDisplay::OverlayOrigin(const SdlWindow& popup, const SdlWindow& host) const {
    // Placed where the program put it relative to its host, and kept inside the host, which is
    // all of the screen a Wayland client can draw on.
    const int width = Width(popup.params.frame);
    const int height = Height(popup.params.frame);
    const int hostWidth = Width(host.params.frame);
    const int hostHeight = Height(host.params.frame);
    int x = popup.x - host.x;
    int y = popup.y - host.y;
    x = std::max(0, std::min(x, hostWidth - width));
    y = std::max(0, std::min(y, hostHeight - height));
    return POINT{x, y};
}

std::pair<NativeId, SdlWindow*> SdlDisplay::OverlayAt(NativeId host, int x, int y) {
    SdlWindow* hostWindow = Find(host);
    if (!hostWindow) return {0, nullptr};
    // The newest popup is on top.
    for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
        SdlWindow& popup = *it->second;
        if (popup.host != host || !popup.visible) continue;
        const POINT at = OverlayOrigin(popup, *hostWindow);
        if (x >= at.x && y >= at.y && x < at.x + Width(popup.params.frame) && y < at.y + Height(popup.params.frame)) {
            return {it->first, &popup};
        }
    }
    return {0, nullptr};
}

HitArea SdlDisplay::HitAt(SDL_Window* window, int x, int y) {
    const NativeId id = NativeFromSdl(SDL_GetWindowID(window));
    SdlWindow* w = Find(id);
    if (!w) return HitArea::Client;
    x /= scale_;
    y /= scale_;
    // A menu drawn over the caption is the menu's, not a handle to drag the window by.
    if (OverlayAt(id, x, y).second) return HitArea::Client;
    if (!w->params.hitTest) return HitArea::Client;
    const HitArea hit = w->params.hitTest(x, y);
    // A drag on the caption is the window manager's to carry out; on a bare X server there is
    // none, and the press goes to the program, which moves the window itself.
    if (hit == HitArea::Caption && driver_ == Driver::X11 && !x11::WindowManagerRunning(window)) return HitArea::Client;
    return hit;
}

void SdlDisplay::Present(NativeId id, const Surface& surface, const RECT& dirty) {
    SdlWindow* w = Find(id);
    if (!w) return;
    if (w->host) {
        SdlWindow* host = Find(w->host);
        if (!host || !host->target || !w->visible) return;
        host->target->UpdateOverlay(id, surface, dirty, OverlayOrigin(*w, *host), scale_);
        host->target->Render();
        return;
    }
    if (!w->window) return;
    if (w->target) {
        w->target->UpdateBase(surface, dirty, scale_);
        w->target->Render();
        return;
    }
    SDL_Surface* target = SDL_GetWindowSurface(w->window);
    if (!target) return;
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<Pixel*>(surface.Data()), surface.Width(), surface.Height(), 32,
                                           surface.Width() * 4, SDL_PIXELFORMAT_RGB888);
    if (!source) return;
    SDL_Rect src{dirty.left, dirty.top, dirty.right - dirty.left, dirty.bottom - dirty.top};
    SDL_Rect dst{src.x * scale_, src.y * scale_, src.w * scale_, src.h * scale_};
    if (scale_ == 1) SDL_BlitSurface(source, &src, target, &dst);
    else SDL_BlitScaled(source, &src, target, &dst);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(w->window, &dst, 1);
}

SIZE SdlDisplay::ScreenSize() {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) != 0) return SIZE{1024, 768};
    return SIZE{r.w / scale_, r.h / scale_};
}

std::optional<std::string> SdlDisplay::ClipboardText() { return ReadSdlClipboard(); }
void SdlDisplay::SetClipboardText(const std::string& utf8) { WriteSdlClipboard(utf8); }
std::optional<std::string> SdlDisplay::PrimarySelectionText() { return ReadSdlPrimarySelection(); }
void SdlDisplay::SetPrimarySelectionText(const std::string& utf8) { WriteSdlPrimarySelection(utf8); }

void SdlDisplay::StartTextInput(NativeId id, const RECT& caret) {
    SDL_Rect r{caret.left * scale_, caret.top * scale_, (caret.right - caret.left) * scale_,
               (caret.bottom - caret.top) * scale_};
    SDL_SetTextInputRect(&r);
    if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    if (SdlWindow* w = Find(id)) InputMethodCaret(w->window, r);
    InputMethodFocus(true);
}

void SdlDisplay::StopTextInput() {
    if (SDL_IsTextInputActive()) SDL_StopTextInput();
    InputMethodFocus(false);
}

std::optional<POINT> SdlDisplay::PointerOnScreen() {
    if (driver_ != Driver::X11) return std::nullopt;  // Wayland tells nobody where the pointer is
    const auto p = x11::PointerOnScreen(AnySdlWindow());
    if (!p) return std::nullopt;
    return POINT{p->x / scale_, p->y / scale_};
}

void SdlDisplay::Beep() {
    // No sound device is assumed; the window flashes instead.
    if (SDL_Window* focus = SDL_GetKeyboardFocus()) SDL_FlashWindow(focus, SDL_FLASH_BRIEFLY);
}

}  // namespace platform::display::sdl
