// The SDL display's records, shared by its files: windows (sdl_windows.cpp), presenting their
// surfaces (sdl_present.cpp), waiting for and translating input (sdl_events.cpp), and opening
// the video driver (sdl_open.cpp). X11 and Wayland specifics live in x11/ and wayland/.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/display/display.h"

namespace platform::display::sdl {

enum class Driver { X11, Wayland, Other };

namespace ibus {
class Client;
}

// The bus of an IBus input method that the layer's own client is to speak to instead of SDL's
// client, or nothing (sdl_input_method.cpp). Asked before SDL starts.
std::optional<std::string> OwnInputMethodAddress();

// A window's pixels on a renderer, for drivers without a plain window framebuffer (Wayland): a
// texture at the window's buffer scale, and the popups drawn inside the window above it.
class RendererTarget {
public:
    RendererTarget(SDL_Window* window, SDL_Renderer* renderer) : window_(window), renderer_(renderer) {}
    ~RendererTarget();
    RendererTarget(const RendererTarget&) = delete;
    RendererTarget& operator=(const RendererTarget&) = delete;

    static std::unique_ptr<RendererTarget> Create(SDL_Window* window);

    // `scale` turns 96-DPI pixels into the window's units; the buffer may be denser still.
    void UpdateBase(const Surface& surface, const RECT& dirty, int scale);
    void UpdateOverlay(NativeId id, const Surface& surface, const RECT& dirty, POINT at, int scale);
    void MoveOverlay(NativeId id, POINT at);
    void RemoveOverlay(NativeId id);
    void Render();

private:
    struct Layer {
        SDL_Texture* texture = nullptr;
        int width = 0;  // in 96-DPI pixels
        int height = 0;
        int factor = 0;  // buffer pixels per 96-DPI pixel when the texture was made
        POINT at{};  // overlays: top-left in the window, 96-DPI pixels
    };
    bool Upload(Layer& layer, const Surface& surface, const RECT& dirty, int scale);
    int BufferFactor(int scale) const;
    static void Release(Layer& layer);

    SDL_Window* window_;
    SDL_Renderer* renderer_;
    Layer base_;
    std::vector<std::pair<NativeId, Layer>> overlays_;  // bottom to top
    std::vector<Pixel> scratch_;
};

struct SdlWindow {
    SDL_Window* window = nullptr;  // made when first shown, then kept until destroyed
    NativeWindowParams params;
    int x = 0;  // where the window belongs, in 96-DPI pixels
    int y = 0;
    bool visible = false;
    Surface icon;
    std::unique_ptr<RendererTarget> target;  // renderer drivers
    NativeId host = 0;  // a popup drawn inside this window (Wayland)
};

class SdlDisplay final : public Display {
public:
    // `inputMethodAddress`: the IBus bus the layer's own client speaks to (OwnInputMethodAddress).
    SdlDisplay(Driver driver, int scale, std::string programName, const std::optional<std::string>& inputMethodAddress);
    ~SdlDisplay() override;

    NativeId CreateNativeWindow(const NativeWindowParams& params) override;
    void DestroyNativeWindow(NativeId id) override;
    void ShowNativeWindow(NativeId id, bool show) override;
    void MoveNativeWindow(NativeId id, int x, int y) override;
    void SetTitle(NativeId id, const std::string& titleUtf8) override;
    void SetIcon(NativeId id, const Surface& icon) override;
    void Raise(NativeId id) override;
    void Present(NativeId id, const Surface& surface, const RECT& dirty) override;
    WaitResult WaitEvent(Event& event, int timeoutMs) override;
    std::uint64_t NowMs() override { return SDL_GetTicks64(); }
    SIZE ScreenSize() override;
    std::optional<std::string> ClipboardText() override;
    void SetClipboardText(const std::string& utf8) override;
    std::optional<std::string> PrimarySelectionText() override;
    void SetPrimarySelectionText(const std::string& utf8) override;
    void StartTextInput(NativeId id, const RECT& caret) override;
    void StopTextInput() override;
    void Beep() override;
    std::optional<POINT> PointerOnScreen() override;

    HitArea HitAt(SDL_Window* window, int x, int y);

private:
    // sdl_windows.cpp
    SdlWindow* Find(NativeId id);
    NativeId NativeFromSdl(Uint32 sdlId) const;
    bool Realize(NativeId id, SdlWindow& w);
    void ApplyIcon(SdlWindow& w);
    bool DrawnInHost(const SdlWindow& w) const { return w.host != 0; }
    POINT OverlayOrigin(const SdlWindow& popup, const SdlWindow& host) const;
    // The popup drawn inside `host` under a point of the host's, or null.
    std::pair<NativeId, SdlWindow*> OverlayAt(NativeId host, int x, int y);
    // Any window that has an SDL window, for asking SDL about the connection.
    SDL_Window* AnySdlWindow() const;

    // sdl_events.cpp
    bool Translate(const SDL_Event& e, Event& out);
    void RouteToOverlay(Event& out);
    // Whether a wait source did work meanwhile.
    bool WaitForInput(int timeoutMs);

    // sdl_input_method.cpp
    void StartInputMethod(const std::string& address);
    // Whether an SDL event went to the input method or waits for its answer.
    bool HoldForInputMethod(const SDL_Event& e);
    // The next event the input method's answers let through or made.
    bool NextFromInputMethod(Event& out);
    void InputMethodFocus(bool focused);
    void InputMethodCaret(SDL_Window* window, const SDL_Rect& caret);

    Driver driver_;
    int scale_;
    std::string programName_;
    NativeId nextId_ = 1;
    std::map<NativeId, std::unique_ptr<SdlWindow>> windows_;
    std::map<Uint32, NativeId> bySdlId_;
    std::set<SDL_Keycode> keysHeld_;
    std::vector<pollfd> pollScratch_;
    std::unique_ptr<ibus::Client> inputMethod_;
};

}  // namespace platform::display::sdl
