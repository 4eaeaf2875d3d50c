// Timers: each window's, due on the display's clock, posted as one WM_TIMER at a time.
#include <algorithm>

#include "platform/windows/message_state.h"

namespace platform::win {

// Returns the milliseconds until the earliest timer is due, 0 when one is overdue, or -1 with no
// timers; the value is capped at 1,000,000 so it fits the int. For example, an earliest due time
// of 1050 with now at 1000 gives 50.
int NextTimerTimeout() {
    MessageState& s = State();
    if (s.timers.empty()) return -1;
    const std::uint64_t now = Now();
    std::uint64_t due = s.timers.front().due;
    for (const Timer& t : s.timers) due = std::min(due, t.due);
    return due <= now ? 0 : static_cast<int>(std::min<std::uint64_t>(due - now, 1000000));
}

void PostDueTimers() {
    MessageState& s = State();
    const std::uint64_t now = Now();
    for (Timer& t : s.timers) {
        if (t.due > now) continue;
        // Rescheduled from now, not from the old due time, so a late check yields one tick rather
        // than a burst of catch-up ones.
        t.due = now + t.interval;
        // One WM_TIMER at a time per timer, as the platform coalesces them.
        bool queued = std::any_of(s.queue.begin(), s.queue.end(), [&](const MSG& m) {
            return m.message == WM_TIMER && m.hwnd == t.hwnd && m.wParam == t.id;
        });
        if (!queued) PostMessageA(t.hwnd, WM_TIMER, t.id, 0);
    }
}

}  // namespace platform::win

using namespace platform;
using namespace platform::win;

// Setting an existing (hwnd, id) pair restarts it with the new interval, and an unknown window
// gives 0. The callback argument is unused here, so expiry shows up only as a posted WM_TIMER.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC) {
    if (!Find(hwnd)) return 0;
    auto& timers = State().timers;
    const std::uint64_t due = Now() + elapse;
    for (Timer& t : timers) {
        if (t.hwnd == hwnd && t.id == id) {
            t.interval = elapse;
            t.due = due;
            return id;
        }
    }
    timers.push_back(Timer{hwnd, id, elapse, due});
    return id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    auto& timers = State().timers;
    auto it =
        std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    const bool found = it != timers.end();
    timers.erase(it, timers.end());
    auto& q = State().queue;
    // Also drops a WM_TIMER already queued for this timer, so none arrives after the kill.
    q.erase(std::remove_if(q.begin(), q.end(),
                           [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == id; }),
            q.end());
    return found ? TRUE : FALSE;
}

DWORD GetTickCount() { return static_cast<DWORD>(Now()); }
