// The message loop's shared state and what its files hand each other: the queue, the timers,
// the input state and the handlers of the display's events. Only the window manager's own files
// include it.
#pragma once

#include <cstdint>
#include <deque>
#include <set>
#include <vector>

#include "platform/windows/window_internal.h"

namespace platform::win {

struct Timer {
    HWND hwnd;
    UINT_PTR id;
    UINT interval;
    std::uint64_t due;
};

struct MessageState {
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    bool exhausted = false;
    std::vector<Timer> timers;
    std::set<UINT> keysDown;
    bool leftDown = false;
    bool rightDown = false;
    bool middleDown = false;
    POINT cursor{};
    Composition composition;
    // Modal loops running inside one another; the outermost one ending releases the memory kept
    // for the next paint.
    int modalLoops = 0;
};

MessageState& State();
// The display's clock, in milliseconds; 0 without a display.
std::uint64_t Now();

// The display's events (display_events.cpp) and their handlers by kind.
void TranslateDisplayEvent(const display::Event& ev);
Window* TopLevelByNative(display::NativeId id);
// The enabled window that a disabled owner's input is redirected to: its newest owned popup.
HWND EnabledPopupOf(HWND owner);
void HandleMouse(const display::Event& ev);  // mouse.cpp
void HandleKey(const display::Event& ev);  // keyboard.cpp
void HandleText(const display::Event& ev);
void HandleComposition(const display::Event& ev);  // composition.cpp
bool KeyShowsInputMethodGone(const display::Event& ev);

// Timers (timers.cpp): milliseconds until the next one is due (-1: none), and WM_TIMER for those due.
int NextTimerTimeout();
void PostDueTimers();

// Paint synthesis (paint.cpp): the first window, parents before children, that waits for a paint.
HWND FindWindowToPaint();

}  // namespace platform::win
