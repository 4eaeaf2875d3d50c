/*
 * Reaches the Wayland connection behind an SDL window. ReadGuard wraps libwayland's prepare, read
 * and cancel steps, so a caller can wait on the connection's descriptor between them. Two queries
 * tell whether a window is on Wayland and whether its connection has failed.
 */
#include "platform/display/sdl/wayland/wayland_session.h"

#include <SDL_syswm.h>
#include <wayland-client-core.h>

namespace platform::display::wayland {

namespace {

::wl_display* WaylandDisplayOf(SDL_Window* window) {
    if (!window) return nullptr;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_WAYLAND) return nullptr;
    return info.info.wl.display;
}

}  // namespace

// Pending requests are flushed before preparing. If preparing fails because events are already
// queued, Descriptor gives nothing.
ReadGuard::ReadGuard(SDL_Window* window) : display_(WaylandDisplayOf(window)) {
    if (!display_) return;
    wl_display_flush(display_);
    prepared_ = wl_display_prepare_read(display_) == 0;
}

ReadGuard::~ReadGuard() { Finish(false); }

std::optional<int> ReadGuard::Descriptor() const {
    if (!prepared_) return std::nullopt;
    return wl_display_get_fd(display_);
}

// A successful prepare must end in exactly one read or one cancel. The destructor cancels, and
// clearing prepared_ first makes any later call do nothing.
void ReadGuard::Finish(bool readable) {
    if (!prepared_) return;
    prepared_ = false;
    if (readable) wl_display_read_events(display_);
    else wl_display_cancel_read(display_);
}

bool IsWaylandWindow(SDL_Window* window) { return WaylandDisplayOf(window) != nullptr; }

bool ConnectionFailed(SDL_Window* window) {
    ::wl_display* display = WaylandDisplayOf(window);
    return display && wl_display_get_error(display) != 0;
}

}  // namespace platform::display::wayland
