/*
 * Implements the probe's X connection. Open checks for DAMAGE and XTEST, selects structure events
 * on the root, creates one damage object there and tests the server clock. Events are read in two
 * ways: NextDamage returns the first damage event and passes every other event to Follow, while
 * DiscardDamage and WaitWindowsGone drain the queue, dropping damage and still passing the rest to
 * Follow. Follow is the only writer of windows_, keeping each root child's rectangle and mapped
 * state from its creation to its destruction. MapCharacters binds free key codes to the characters
 * to be typed, which KeyOf looks up for Tap to press through XTest.
 */
#include "bench/desktop/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace desktop_bench {

namespace {

// The probe asks about windows that may be gone by the time the server reads the request;
// Xlib's own handler would end the probe on the first such error.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

// Printable ASCII and Latin-1 pass through: 'a' (0x61) stays 0x61, while U+0101 becomes
// 0x01000101.
KeySym SymbolOf(char32_t character) {
    // Latin-1 characters are their own key symbols; the rest of Unicode is offset.
    if ((character >= 0x20 && character <= 0x7e) || (character >= 0xa0 && character <= 0xff)) return character;
    return 0x01000000 | character;
}

}  // namespace

std::unique_ptr<XSession> XSession::Open(std::string& error) {
    // Installed before the display opens, so errors from Open's own requests also go to
    // IgnoreError.
    XSetErrorHandler(IgnoreError);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "cannot open the display (DISPLAY is not set or the server refused)";
        return nullptr;
    }
    // Owned from here, so each early return below closes the display through the destructor;
    // rootDamage_ is still 0 then, which the destructor skips.
    std::unique_ptr<XSession> session(new XSession(display));
    int damageErrorBase = 0;
    if (!XDamageQueryExtension(display, &session->damageEventBase_, &damageErrorBase)) {
        error = "the X server has no DAMAGE extension";
        return nullptr;
    }
    int xtestEvent = 0, xtestError = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &xtestEvent, &xtestError, &major, &minor)) {
        error = "the X server has no XTEST extension";
        return nullptr;
    }
    session->root_ = DefaultRootWindow(display);
    // Brings the create, configure, map, unmap and destroy events of the root's children that
    // Follow keeps windows_ with.
    XSelectInput(display, session->root_, SubstructureNotifyMask);
    // Damage is kept per screen pixmap, so the root window's reports every drawing into any
    // window, in screen coordinates, from before the program's first request.
    session->rootDamage_ = XDamageCreate(display, session->root_, XDamageReportRawRectangles);
    // Waits until the server has handled the selection and the damage object before the clock
    // check.
    XSync(display, False);
    session->serverClockMonotonic_ = session->CheckServerClock();
    return session;
}

// A property changed on the root window comes back with the server's time of the change, which
// must lie between the probe's clock before the request and after the answer.
bool XSession::CheckServerClock() {
    // PropertyChangeMask is added only for the check and taken off again at its end.
    XSelectInput(display_, root_, SubstructureNotifyMask | PropertyChangeMask);
    const Atom probe = XInternAtom(display_, "KOMALORE_DESKTOP_PROBE", False);
    bool agrees = true;
    // Three tries; the loop stops at the first one that disagrees.
    for (int attempt = 0; attempt < 3 && agrees; ++attempt) {
        const auto before = Clock::now();
        const unsigned char value = 0;
        XChangeProperty(display_, root_, probe, XA_INTEGER, 8, PropModeReplace, &value, 1);
        XEvent event;
        // XIfEvent blocks until the matching PropertyNotify arrives and removes only that event;
        // others stay queued for later readers.
        XIfEvent(
            display_, &event,
            [](Display*, XEvent* e, XPointer atom) {
                return e->type == PropertyNotify && e->xproperty.atom == *reinterpret_cast<Atom*>(atom) ? True : False;
            },
            reinterpret_cast<XPointer>(const_cast<Atom*>(&probe)));
        const auto after = Clock::now();
        // The probe's steady clock in milliseconds cut to 32 bits, the width of an X timestamp.
        const auto ms = [](Clock::time_point t) {
            return static_cast<std::uint32_t>(
                std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
        };
        const std::uint32_t server = static_cast<std::uint32_t>(event.xproperty.time);
        // In unsigned arithmetic the server time lies between before and after exactly when its
        // distance from before is at most the span, even across a wrap: before 4294967290, after
        // 4, server 2 gives 8 <= 10.
        agrees = server - ms(before) <= ms(after) - ms(before);  // wrapping arithmetic
    }
    XDeleteProperty(display_, root_, probe);
    // Back to structure events only, so property changes do not fill the queue.
    XSelectInput(display_, root_, SubstructureNotifyMask);
    XSync(display_, False);
    return agrees;
}

XSession::~XSession() {
    if (rootDamage_) XDamageDestroy(display_, rootDamage_);
    XCloseDisplay(display_);
}

bool XSession::MapCharacters(const std::u32string& characters, std::string& error) {
    int minKey = 0, maxKey = 0;
    XDisplayKeycodes(display_, &minKey, &maxKey);
    int perKey = 0;
    // perKey symbols for each key code, one row after another from minKey.
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minKey), maxKey - minKey + 1, &perKey);
    if (!map) {
        error = "cannot read the key map";
        return false;
    }
    // Keys with no symbols at all first, then the highest ones, never a key the probe presses
    // by its symbol.
    const KeySym named[] = {XK_Return, XK_BackSpace, XK_Escape};
    std::vector<KeyCode> unused, spare;
    // Walked from the highest code down, so each list puts the highest keys first.
    for (int key = maxKey; key >= minKey; --key) {
        const KeySym* symbols = map + static_cast<std::size_t>(key - minKey) * static_cast<std::size_t>(perKey);
        const bool empty = std::all_of(symbols, symbols + perKey, [](KeySym s) { return s == NoSymbol; });
        const bool needed = std::any_of(symbols, symbols + perKey, [&](KeySym s) {
            return std::find(std::begin(named), std::end(named), s) != std::end(named);
        });
        // Keys bound to Return, BackSpace or Escape are kept, since KeyOfSymbol finds them by
        // symbol.
        if (needed) continue;
        (empty ? unused : spare).push_back(static_cast<KeyCode>(key));
    }
    XFree(map);
    // Keys with no symbols are used before keys whose symbols get overwritten.
    unused.insert(unused.end(), spare.begin(), spare.end());
    std::u32string distinct = characters;
    std::sort(distinct.begin(), distinct.end());
    // Duplicates removed so each character takes one key: "abca" needs three keys.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    if (distinct.size() > unused.size()) {
        error = "not enough keys to map every character";
        return false;
    }
    // Earlier bindings are forgotten; their keys may be reused below.
    characterKeys_.clear();
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        KeySym symbol = SymbolOf(distinct[i]);
        // One symbol per key, so the character sits on the key's only level and needs no modifier.
        XChangeKeyboardMapping(display_, unused[i], 1, &symbol, 1);
        characterKeys_[distinct[i]] = unused[i];
    }
    // Waits until the server has applied every change before any key is pressed.
    XSync(display_, False);
    return true;
}

KeyCode XSession::KeyOf(char32_t character) const {
    const auto it = characterKeys_.find(character);
    // 0 is never a valid key code, so it marks a character MapCharacters did not bind.
    return it == characterKeys_.end() ? 0 : it->second;
}

// XKeysymToKeycode gives 0 when no key carries the symbol.
KeyCode XSession::KeyOfSymbol(KeySym symbol) const { return XKeysymToKeycode(display_, symbol); }

unsigned long XSession::Tap(KeyCode key) {
    // Taken before the press is queued, so it is the press request's own serial.
    const unsigned long serial = NextRequest(display_);
    XTestFakeKeyEvent(display_, key, True, CurrentTime);
    XTestFakeKeyEvent(display_, key, False, CurrentTime);
    // Sends without waiting for the server; when it handled the keys shows in damage serials.
    XFlush(display_);
    return serial;
}

void XSession::Click(int x, int y) {
    // Screen -1 moves the pointer on the current screen.
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, True, CurrentTime);
    XTestFakeButtonEvent(display_, Button1, False, CurrentTime);
    XFlush(display_);
}

bool XSession::WaitReadable(Clock::time_point deadline) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    // Rounded up so poll does not wake just short of the deadline and spin; capped at 60 s to fit
    // poll's int.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    return ::poll(&fd, 1, static_cast<int>(std::min<long long>(left, 60'000))) > 0;
}

std::optional<Damage> XSession::NextDamage(Clock::time_point deadline) {
    for (;;) {
        // XPending also reads what the connection holds into Xlib's queue.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == damageEventBase_ + XDamageNotify) {
                const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
                const Damage seen{Clock::now(), damage.serial,
                                  Rect{damage.area.x, damage.area.y, damage.area.width, damage.area.height},
                                  damage.timestamp};
                if (trace_) {
                    std::fprintf(stderr, "damage at %.3f ms: serial %lu, server time %lu, %dx%d+%d+%d\n",
                                 std::chrono::duration<double, std::milli>(seen.arrived.time_since_epoch()).count(),
                                 seen.serial, damage.timestamp, seen.area.width, seen.area.height, seen.area.x,
                                 seen.area.y);
                }
                return seen;
            }
            // Other events keep windows_ current while damage is awaited.
            Follow(event);
        }
        // A false return before the deadline, from an interrupted or failed poll, loops again;
        // only a passed deadline ends the wait.
        if (!WaitReadable(deadline) && Clock::now() >= deadline) return std::nullopt;
    }
}

void XSession::DiscardDamage() {
    // XSync makes the server send everything its earlier requests caused, so that damage is
    // dropped here instead of reaching the next NextDamage.
    XSync(display_, False);
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != damageEventBase_ + XDamageNotify) Follow(event);
    }
}

void XSession::Follow(const XEvent& event) {
    switch (event.type) {
        case CreateNotify:
            // Only direct children of the root are followed; windows inside them are ignored.
            if (event.xcreatewindow.parent == root_) {
                const auto& c = event.xcreatewindow;
                windows_[c.window] = TopLevel{Rect{c.x, c.y, c.width, c.height}, false};
            }
            break;
        case ConfigureNotify:
            if (auto it = windows_.find(event.xconfigure.window); it != windows_.end()) {
                const auto& c = event.xconfigure;
                it->second.rect = Rect{c.x, c.y, c.width, c.height};
            }
            break;
        case MapNotify:
            if (auto it = windows_.find(event.xmap.window); it != windows_.end()) it->second.mapped = true;
            break;
        case UnmapNotify:
            if (auto it = windows_.find(event.xunmap.window); it != windows_.end()) it->second.mapped = false;
            break;
        // Erasing a window that was never followed does nothing.
        case DestroyNotify: windows_.erase(event.xdestroywindow.window); break;
        case MappingNotify: {
            XMappingEvent mapping = event.xmapping;
            // Refreshes Xlib's copy of the key map, so XKeysymToKeycode in KeyOfSymbol sees the
            // map MapCharacters set.
            XRefreshKeyboardMapping(&mapping);
            break;
        }
        default: break;
    }
}

std::optional<Window> XSession::MappedWindowNamed(const std::string& name) {
    // Searched in window id order; the first mapped match is returned.
    for (const auto& [window, top] : windows_) {
        if (!top.mapped) continue;
        char* found = nullptr;
        // A window without a name, or one already destroyed, gives no name here and is passed
        // over.
        if (XFetchName(display_, window, &found) && found) {
            const bool same = name == found;
            XFree(found);
            if (same) return window;
        }
    }
    return std::nullopt;
}

bool XSession::WaitWindowsGone(Clock::time_point deadline) {
    // XSync queues the destroy events of everything the server has done so far.
    XSync(display_, False);
    for (;;) {
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != damageEventBase_ + XDamageNotify) Follow(event);
        }
        // With no windows followed, this returns at once.
        if (windows_.empty()) return true;
        if (!WaitReadable(deadline) && Clock::now() >= deadline) return false;
    }
}

}  // namespace desktop_bench
