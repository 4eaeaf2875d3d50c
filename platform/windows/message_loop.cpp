// Messages: the queue, sending and posting, dispatching to a window's framework object or class,
// and the loops that wait for the display. Input is turned into messages in display_events.cpp,
// mouse.cpp, keyboard.cpp and composition.cpp; timers and paints are made in timers.cpp and
// paint.cpp.
#include <utility>

#include "platform/base/assert.h"
#include "platform/files/winbase.h"  // the memory kept for the next paint
#include "platform/gdi/gdi_internal.h"
#include "platform/windows/message_state.h"

namespace platform::win {

MessageState& State() {
    static MessageState state;
    return state;
}

std::uint64_t Now() {
    display::Display* d = display::CurrentDisplay();
    return d ? d->NowMs() : 0;
}

LRESULT CallClassProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (w->classProc) return w->classProc->Proc(hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT Deliver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    if (message != WM_PAINT) {
        if (w->attached) return w->attached->DispatchFromWindowManager(message, wParam, lParam);
        return CallClassProc(hwnd, message, wParam, lParam);
    }
    // While its paint handler runs (and any nested loop it opens), the window isn't asked to
    // paint again.
    struct PaintScope {
        HWND hwnd;
        explicit PaintScope(HWND h) : hwnd(h) {
            Window* painted = Find(h);
            KOMALORE_ASSERT(painted);
            painted->inPaint = true;
        }
        ~PaintScope() {
            if (Window* w = Find(hwnd)) w->inPaint = false;
        }
    } scope(hwnd);
    if (w->attached) return w->attached->DispatchFromWindowManager(message, wParam, lParam);
    return CallClassProc(hwnd, message, wParam, lParam);
}

bool NextMessage(MSG& msg, bool wait) {
    MessageState& s = State();
    for (;;) {
        if (!s.queue.empty()) {
            msg = s.queue.front();
            s.queue.pop_front();
            return true;
        }
        if (s.quitPosted) {
            msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0, 0, {}};
            return true;
        }
        if (HWND hwnd = FindWindowToPaint()) {
            msg = MSG{hwnd, WM_PAINT, 0, 0, static_cast<DWORD>(Now()), s.cursor};
            return true;
        }
        PresentAll();
        display::Display* d = display::CurrentDisplay();
        if (!d || s.exhausted) {
            s.exhausted = true;
            PostQuitMessage(0);
            continue;
        }
        display::Event ev;
        int timeout = wait ? NextTimerTimeout() : 0;
        if (wait) {
            // While the program waits, a big block kept for the next paint goes back once it
            // has lain unused a while.
            const std::uint64_t now = Now();
            ReleaseIdleKeptMemory(now);
            const int release = KeptMemoryReleaseDelayMs(now);
            if (release >= 0 && (timeout < 0 || release < timeout)) timeout = release;
        }
        switch (d->WaitEvent(ev, timeout)) {
            case display::Display::WaitResult::Event: TranslateDisplayEvent(ev); break;
            case display::Display::WaitResult::Timeout:
                PostDueTimers();
                if (!wait && s.queue.empty()) return false;
                break;
            case display::Display::WaitResult::Exhausted:
                s.exhausted = true;
                PostQuitMessage(0);
                break;
            case display::Display::WaitResult::Woken:
                if (!wait && s.queue.empty()) return false;
                break;
        }
    }
}

void RunModalLoop(HWND dialog, const std::function<bool()>& done) {
    MessageState& s = State();
    ++s.modalLoops;
    MSG msg;
    while (!done()) {
        if (!NextMessage(msg, true)) break;
        if (msg.message == WM_QUIT) {
            break;  // the quit stays posted, so every enclosing loop ends too
        }
        if (FilterDialogMessage(dialog, msg)) continue;
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    --s.modalLoops;
    // The outermost loop ending is the program's window closing: nothing will paint a page again.
    if (s.modalLoops == 0) ReleaseKeptMemory();
}

void ResetMessageState() {
    MessageState& s = State();
    s = MessageState{};
}

}  // namespace platform::win

using namespace platform;
using namespace platform::win;

LRESULT SendMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return Deliver(hwnd, message, wParam, lParam);
}

BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (hwnd && !Find(hwnd)) return FALSE;
    State().queue.push_back(MSG{hwnd, message, wParam, lParam, static_cast<DWORD>(Now()), State().cursor});
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    State().quitPosted = true;
    State().quitCode = exitCode;
}

BOOL GetMessageA(MSG* msg, HWND, UINT, UINT) {
    if (!msg) return FALSE;
    NextMessage(*msg, true);
    return msg->message == WM_QUIT ? FALSE : TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    if (msg->message == WM_TIMER && msg->lParam) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
        return 0;
    }
    return Deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}
