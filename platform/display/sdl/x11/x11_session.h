// What the SDL backend needs of the X connection that SDL doesn't offer: errors that are survived
// and a lost connection that ends the program, the connection's descriptor for the wait, input
// focus where no window manager gives it, and the desktop's scale settings.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/display/desktop_scale.h"

namespace platform::display::x11 {

// Replaces Xlib's handlers, which end the process on any error: an error about a resource is
// written to stderr once per kind and survived; a lost connection writes one line and ends the
// program at once with status 1, before anything can touch the dead connection again.
void InstallErrorHandlers(const std::string& programName);

// The X connection's descriptor, or nothing when the window isn't an X window.
std::optional<int> ConnectionDescriptor(SDL_Window* window);
// Whether Xlib holds events already read from the connection (then the descriptor won't wake).
bool HasBufferedEvents(SDL_Window* window);

// Maps a popup (a menu) without the input focus, which SDL would give it where no window manager
// runs; a menu leaves the keyboard with its owner.
void MapWithoutFocus(SDL_Window* window);

// Whether the window's X window is still there. Any client may destroy any window; SDL, asked
// to hide or show one that is gone, reads attributes the server never sent and can wait for ever
// for an unmap or map that will never come.
bool WindowExists(SDL_Window* window);

// Before SDL destroys a window that is gone: SDL hides a window it destroys, and may wait for the
// unmap of one it believes mapped; an unmap queued for it ends that wait at once.
void EndWaitsForGoneWindow(SDL_Window* window);

// Where the pointer is on the window's screen, asked of the server now (SDL's own answer can
// lag a motion behind).
std::optional<SDL_Point> PointerOnScreen(SDL_Window* window);

// Whether a window manager runs on the window's screen.
bool WindowManagerRunning(SDL_Window* window);

// Gives the window the input focus when no window manager runs to do it on activation.
void FocusWhenUnmanaged(SDL_Window* window);

// A key pressed or released, from an X event that SDL passed on (SDL_SYSWMEVENT): the keysym that
// the keyboard's layout and modifiers give, the hardware keycode and the modifier state.
struct Key {
    std::uint32_t keysym = 0;
    std::uint32_t keycode = 0;
    std::uint32_t state = 0;
    bool release = false;
};
std::optional<Key> KeyOf(const SDL_SysWMmsg* message);

// The desktop's font DPI from the settings daemon (Xft/DPI) and the resource database (Xft.dpi),
// read over a connection of its own.
void ReadDesktopDpi(DesktopScaleHints& hints);

}  // namespace platform::display::x11
