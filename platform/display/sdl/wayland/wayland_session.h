// What the SDL backend needs of the Wayland connection that SDL doesn't offer: waiting on its
// descriptor by the library's read protocol, and telling a lost compositor from a quit.
#pragma once

#include <SDL.h>

#include <optional>

struct wl_display;

namespace platform::display::wayland {

// A wait on the connection: prepared before polling and finished after, as the Wayland library
// requires of every reader. While events are already queued there is nothing to wait for.
class ReadGuard {
public:
    explicit ReadGuard(SDL_Window* window);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

    // The descriptor to poll, or nothing when events are queued (or this isn't Wayland).
    std::optional<int> Descriptor() const;
    // Reads what arrived (the poll said it's readable); otherwise the read is cancelled.
    void Finish(bool readable);

private:
    ::wl_display* display_ = nullptr;
    bool prepared_ = false;
};

bool IsWaylandWindow(SDL_Window* window);

// Whether the connection failed (the compositor went away).
bool ConnectionFailed(SDL_Window* window);

}  // namespace platform::display::wayland
