// Opening the SDL display: a video driver that shows windows, and the scale the desktop asks for.
#include <cstdlib>
#include <cstring>

#include "platform/display/desktop_scale.h"
#include "platform/display/sdl/sdl_display.h"
#include "platform/display/sdl/sdl_text_input.h"
#include "platform/display/sdl/x11/x11_session.h"

namespace platform::display {

namespace {

std::optional<std::string_view> Environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string_view(value);
}

sdl::Driver CurrentDriver() {
    const char* name = SDL_GetCurrentVideoDriver();
    if (name && std::strcmp(name, "x11") == 0) return sdl::Driver::X11;
    if (name && std::strcmp(name, "wayland") == 0) return sdl::Driver::Wayland;
    return sdl::Driver::Other;
}

int DesktopScale(sdl::Driver driver) {
    DesktopScaleHints hints;
    hints.komaloreScale = Environment("KOMALORE_SCALE");
    hints.gdkScale = Environment("GDK_SCALE");
    // On Wayland the compositor scales the buffers themselves; what is left to choose is only an
    // enlargement the user asks for.
    if (driver == sdl::Driver::X11) {
        display::x11::ReadDesktopDpi(hints);
        float diagonal = 0, horizontal = 0, vertical = 0;
        if (SDL_GetDisplayDPI(0, &diagonal, &horizontal, &vertical) == 0 && horizontal > 0) {
            hints.physicalDpi = horizontal;
        }
    }
    return ChooseScale(hints);
}

// A Wayland compositor can only be there when its socket can be named: by WAYLAND_DISPLAY, or as
// the default socket in the runtime folder. Without either the Wayland library would only
// complain on stderr before failing.
bool WaylandMayRun() {
    return Environment("XDG_RUNTIME_DIR") ||
        (Environment("WAYLAND_DISPLAY") && Environment("WAYLAND_DISPLAY")->front() == '/');
}

std::string NoDisplayReason(const std::string& sdlError) {
    const auto x = Environment("DISPLAY");
    const auto wayland = Environment("WAYLAND_DISPLAY");
    if (!x && !wayland) return "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    std::string reason = "no display could be opened (";
    if (x) reason += "DISPLAY=" + std::string(*x);
    if (x && wayland) reason += ", ";
    if (wayland) reason += "WAYLAND_DISPLAY=" + std::string(*wayland);
    reason += ")";
    if (!sdlError.empty()) reason += ": " + sdlError;
    return reason;
}

}  // namespace

std::unique_ptr<Display> OpenSdlDisplay(const std::string& programName, std::string& error) {
    // Xlib's own handlers end the process on the first error; ours are in place before SDL
    // opens its connections, so that SDL's handlers fall back to them too.
    x11::InstallErrorHandlers(programName);

    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    sdl::RequestWholeCompositions();
    // Closing a window is the program's own business (it may be the owner of an open box); a
    // quit comes only from the session or a signal.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A click that gives a window the focus counts as a click, as it always has for this program;
    // SDL would drop one read within 10 ms of the focus, which on a busy machine is any click
    // that arrives with it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The plain X framebuffer: a GL one would load a GL driver for a 2-D dialog and make SDL
    // rebuild each window after its first draw.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Every window draws its own caption and frame, so the Wayland decoration library has
    // nothing to draw; it also calls back into windows already closed.
    SDL_SetHint(SDL_HINT_VIDEO_WAYLAND_ALLOW_LIBDECOR, "0");
    // Under Wayland the windows are drawn through GL. Mesa keeps compiled shaders on disk from a
    // thread of its own, and the process can't end before that thread's writes do: on a busy disk
    // the end after a lost display took seconds. The program's few shaders compile in no time,
    // so they aren't cached, unless the user says otherwise.
    ::setenv("MESA_SHADER_CACHE_DISABLE", "true", /*overwrite=*/0);
    // Only drivers that show windows, unless the user names one: otherwise SDL falls back to an
    // invisible one when no display is there, and the program would run unseen.
    const bool driverNamed = Environment("SDL_VIDEODRIVER").has_value();
    if (!driverNamed) SDL_SetHint(SDL_HINT_VIDEODRIVER, WaylandMayRun() ? "x11,wayland" : "x11");
    // Where IBus is the input method, the layer speaks to it itself (sdl_input_method.cpp), and
    // SDL's own client, which waits for the input method with each key, is kept from starting:
    // SDL takes IBUS_ADDRESS for the name of the daemon's address file, and gives up on IBus
    // when that can't be read.
    const std::optional<std::string> inputMethodAddress = sdl::OwnInputMethodAddress();
    const auto userVariable = Environment("IBUS_ADDRESS");
    const std::optional<std::string> userIbusAddress =
        userVariable ? std::optional<std::string>(*userVariable) : std::nullopt;
    if (inputMethodAddress) ::setenv("IBUS_ADDRESS", "/nonexistent/komalore-own-input-method", 1);
    const int initialized = SDL_Init(SDL_INIT_VIDEO);
    if (inputMethodAddress) {
        if (userIbusAddress) ::setenv("IBUS_ADDRESS", userIbusAddress->c_str(), 1);
        else ::unsetenv("IBUS_ADDRESS");
    }
    if (initialized != 0) {
        const std::string sdlError = SDL_GetError();
        error = driverNamed ? "video driver \"" + std::string(*Environment("SDL_VIDEODRIVER")) + "\": " + sdlError
                            : NoDisplayReason(sdlError);
        SDL_Quit();
        return nullptr;
    }
    SDL_StopTextInput();
    const sdl::Driver driver = CurrentDriver();
    return std::make_unique<sdl::SdlDisplay>(driver, DesktopScale(driver), programName, inputMethodAddress);
}

}  // namespace platform::display
