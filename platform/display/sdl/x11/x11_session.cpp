/*
 * Installs Xlib error handlers that log a refused request once per kind and go on, but end the
 * process when the connection is lost, and answers questions about an SDL window's X connection:
 * its descriptor, its queued events, the pointer, whether the window still exists, whether a
 * window manager runs, and which key an X event carries. Most functions first get the Display (and
 * window) from SDL's window-manager info and give a neutral answer when the window isn't on X.
 * ErrorTrap temporarily swaps in a handler that only records errors, for queries that may hit a
 * vanished window. ProgramName holds the name that InstallErrorHandlers sets and both handlers
 * print. ReadDesktopDpi opens and closes a connection of its own.
 */
#include "platform/display/sdl/x11/x11_session.h"

#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace platform::display::x11 {

namespace {

// A function-local static, so the handlers always have a name to print, even before
// InstallErrorHandlers replaces this default.
std::string& ProgramName() {
    static std::string name = "komalore";
    return name;
}

// Names the core codes a refused request most likely carries; any other code prints as "error",
// and the message still shows its number.
const char* CoreErrorName(int code) {
    switch (code) {
        case BadValue: return "BadValue";
        case BadWindow: return "BadWindow";
        case BadPixmap: return "BadPixmap";
        case BadAtom: return "BadAtom";
        case BadMatch: return "BadMatch";
        case BadDrawable: return "BadDrawable";
        case BadAccess: return "BadAccess";
        case BadAlloc: return "BadAlloc";
        default: return "error";
    }
}

// An error the server reports about a request of ours; the request is already gone, so the only
// choice is how loudly to note it. Nothing here may talk to the server.
int SurviveError(::Display*, XErrorEvent* error) {
    // Keyed by (error code, request code), so a second BadWindow from the same request is silent
    // while a BadWindow from another request still prints; the set grows by one pair per new kind.
    static std::set<std::pair<int, int>> reported;
    if (reported.insert({error->error_code, error->request_code}).second) {
        std::fprintf(stderr, "%s: the X server refused a request (%s %d, request %d.%d, resource 0x%lx); going on\n",
                     ProgramName().c_str(), CoreErrorName(error->error_code), error->error_code, error->request_code,
                     error->minor_code, error->resourceid);
    }
    return 0;
}

// Xlib can't go on after this returns; nothing of the program's may run against the connection
// either (destructors would touch it, or windows it owned), so the process ends here.
int ConnectionLost(::Display*) {
    std::fprintf(stderr, "%s: the connection to the display was lost\n", ProgramName().c_str());
    // _exit skips stdio's flushing, destructors and atexit handlers, so the message is flushed by
    // hand first.
    std::fflush(stderr);
    _exit(1);
}

::Display* XDisplayOf(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    // SDL_GetWindowWMInfo checks the version filled in here; a null window or a non-X subsystem
    // (such as Wayland) yields nullptr so callers can fall back.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// Errors expected from a question whose answer may be stale (a window that just went away) are
// caught here instead of being reported.
class ErrorTrap {
public:
    explicit ErrorTrap(::Display* display) : display_(display) {
        // Syncing first hands errors of earlier requests to the previous handler, so they are not
        // counted as caught here.
        XSync(display_, False);
        trapped() = false;
        // A captureless lambda converts to Xlib's function pointer, which is why the flag lives in
        // a function-local static that every trap shares.
        previous_ = XSetErrorHandler([](::Display*, XErrorEvent*) {
            trapped() = true;
            return 0;
        });
    }
    ~ErrorTrap() {
        // Syncs again so errors from the trapped requests arrive before the previous handler is
        // restored.
        XSync(display_, False);
        XSetErrorHandler(previous_);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;
    bool Caught() {
        // Syncing makes the server answer every request sent so far, so the flag covers all of
        // them when it is read.
        XSync(display_, False);
        return trapped();
    }

private:
    static bool& trapped() {
        static bool flag = false;
        return flag;
    }
    ::Display* display_;
    XErrorHandler previous_ = nullptr;
};

struct XFreeDeleter {
    void operator()(unsigned char* p) const {
        if (p) XFree(p);
    }
};
using XBytes = std::unique_ptr<unsigned char, XFreeDeleter>;

struct Property {
    XBytes data;
    unsigned long items = 0;
    int format = 0;
};

// maxLongs counts 32-bit units, as XGetWindowProperty's length does, and the property is not
// deleted. A failed call yields an empty Property; a missing property (actual type None) reads as
// zero items.
Property ReadProperty(::Display* display, Window window, Atom property, Atom type, long maxLongs) {
    Property out;
    Atom actualType = None;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, maxLongs, False, type, &actualType, &out.format, &out.items,
                           &remaining, &data) != Success) {
        return Property{};
    }
    out.data.reset(data);
    if (actualType == None) out.items = 0;
    return out;
}

std::optional<Window> WindowProperty(::Display* display, Window window, Atom property) {
    Property p = ReadProperty(display, window, property, XA_WINDOW, 1);
    // Missing data, a count other than one or a format other than 32 all read as no window.
    if (!p.data || p.items != 1 || p.format != 32) return std::nullopt;
    // Xlib hands 32-bit items to the program as longs.
    return static_cast<Window>(*reinterpret_cast<unsigned long*>(p.data.get()));
}

bool WindowManagerRunning(::Display* display) {
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
    // The trap covers both reads: the window named by the root may already be destroyed, and its
    // BadWindow is recorded here instead of being printed by SurviveError.
    ErrorTrap trap(display);
    const auto child = WindowProperty(display, DefaultRootWindow(display), check);
    if (!child) return false;
    // A manager that went away leaves the root's property behind; its own window then is gone.
    const auto self = WindowProperty(display, *child, check);
    // Caught is checked last, so a BadWindow from the second read makes the answer false even
    // though the earlier reads succeeded.
    return !trap.Caught() && self && *self == *child;
}

}  // namespace

// Xlib's handlers are process-wide and so apply to every connection, including the one
// ReadDesktopDpi opens; the name is set first so the handlers' first message already carries it.
void InstallErrorHandlers(const std::string& programName) {
    ProgramName() = programName;
    XSetErrorHandler(SurviveError);
    XSetIOErrorHandler(ConnectionLost);
}

std::optional<int> ConnectionDescriptor(SDL_Window* window) {
    ::Display* display = XDisplayOf(window);
    if (!display) return std::nullopt;
    return ConnectionNumber(display);
}

bool HasBufferedEvents(SDL_Window* window) {
    ::Display* display = XDisplayOf(window);
    // QueuedAfterFlush also sends any requests still buffered, so they reach the server before the
    // caller starts waiting on the descriptor.
    return display && XEventsQueued(display, QueuedAfterFlush) > 0;
}

void MapWithoutFocus(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // Mapped through Xlib rather than SDL's show, so nothing asks for focus; the flush sends the
    // map at once instead of leaving it in Xlib's buffer.
    XMapRaised(info.info.x11.display, info.info.x11.window);
    XFlush(info.info.x11.display);
}

bool WindowExists(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    XWindowAttributes attributes{};
    // XGetWindowAttributes returns zero on failure; with no trap here, the BadWindow from a
    // destroyed window goes to whichever error handler is installed.
    return XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes) != 0;
}

void EndWaitsForGoneWindow(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    // The event is put back at the front of Xlib's local queue and never sent to the server; event
    // and window both name the window itself, as for an unmap reported on its own window.
    XEvent unmap{};
    unmap.xunmap.type = UnmapNotify;
    unmap.xunmap.display = info.info.x11.display;
    unmap.xunmap.event = info.info.x11.window;
    unmap.xunmap.window = info.info.x11.window;
    XPutBackEvent(info.info.x11.display, &unmap);
}

std::optional<SDL_Point> PointerOnScreen(SDL_Window* window) {
    ::Display* display = XDisplayOf(window);
    if (!display) return std::nullopt;
    Window root = None, child = None;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int buttons = 0;
    // Asked of the root window, so rootX and rootY are screen coordinates; XQueryPointer returns
    // False when the pointer is on another screen, which gives nothing here.
    if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &buttons)) {
        return std::nullopt;
    }
    return SDL_Point{rootX, rootY};
}

bool WindowManagerRunning(SDL_Window* window) {
    ::Display* display = XDisplayOf(window);
    return display && WindowManagerRunning(display);
}

void FocusWhenUnmanaged(SDL_Window* window) {
    ::Display* display = XDisplayOf(window);
    if (!display || WindowManagerRunning(display)) return;
    // Where a manager runs, focus on activation is left to it and nothing is done.
    SDL_SetWindowInputFocus(window);
}

void ReadDesktopDpi(DesktopScaleHints& hints) {
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return;
    // XResourceManagerString gives the root's RESOURCE_MANAGER text loaded when the display was
    // opened, or null when there is none.
    if (const char* resources = XResourceManagerString(display)) hints.resourcesDpi = XftDpiFromResources(resources);

    // The settings daemon owns a per-screen selection, for example _XSETTINGS_S0 for screen 0, and
    // keeps its settings in a property on the owner's window.
    const std::string selection = "_XSETTINGS_S" + std::to_string(DefaultScreen(display));
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, selection.c_str(), False));
    if (owner != None) {
        const Atom settings = XInternAtom(display, "_XSETTINGS_SETTINGS", False);
        ErrorTrap trap(display);  // the settings daemon may quit while we read
        // The blob is small; 64 KiB is far beyond any real one.
        Property p = ReadProperty(display, owner, settings, settings, 16384);
        // Format 8 makes items a byte count, which is the length the span needs.
        if (!trap.Caught() && p.data && p.format == 8) {
            const auto dpi1024 = XSettingsInteger(std::span<const std::uint8_t>(p.data.get(), p.items), "Xft/DPI");
            // Xft/DPI is stored as DPI times 1024: 98304 becomes 96.0. A non-positive value leaves
            // the hint unset.
            if (dpi1024 && *dpi1024 > 0) hints.xsettingsDpi = *dpi1024 / 1024.0;
        }
    }
    XCloseDisplay(display);
}

std::optional<Key> KeyOf(const SDL_SysWMmsg* message) {
    if (!message || message->subsystem != SDL_SYSWM_X11) return std::nullopt;
    XEvent event = message->msg.x11.event;
    if (event.type != KeyPress && event.type != KeyRelease) return std::nullopt;
    KeySym keysym = NoSymbol;
    char ignored[8];
    // XLookupString applies the layout and the shift and lock modifiers to the keycode; the text
    // it writes is discarded and only the keysym is kept.
    XLookupString(&event.xkey, ignored, sizeof ignored, &keysym, nullptr);
    Key key;
    key.keysym = static_cast<std::uint32_t>(keysym);
    // The hardware keycode and modifier state are copied unchanged, alongside the translated
    // keysym.
    key.keycode = event.xkey.keycode;
    key.state = event.xkey.state;
    key.release = event.type == KeyRelease;
    return key;
}

}  // namespace platform::display::x11
