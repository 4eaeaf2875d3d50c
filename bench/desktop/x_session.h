// The probe's own connection to the X server the program runs on: every paint on the screen seen
// as a damage event (one damage object on the root window reports drawing into any window), the
// program's top-level windows followed through the root's structure events, and input sent
// through XTest as if from the keyboard and the mouse.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace desktop_bench {

using Clock = std::chrono::steady_clock;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool Intersects(const Rect& other) const {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height && other.y < y + height;
    }
};

// One drawing the server reported, in screen pixels.
struct Damage {
    Clock::time_point arrived;  // on the probe's clock, when the event was read off the connection
    // The last of the probe's own requests the server had handled when it reported the drawing:
    // a drawing reported with a serial at or past a key press's was done after the server had
    // delivered that key.
    unsigned long serial = 0;
    Rect area;
    // The server's own time of the report, in milliseconds of its clock (32 bits, wrapping).
    Time serverMs = 0;
};

struct TopLevel {
    Rect rect;  // screen pixels (a top-level window without a window manager is a child of the root)
    bool mapped = false;
};

class XSession {
public:
    // Connects to $DISPLAY and checks for the DAMAGE and XTEST extensions.
    static std::unique_ptr<XSession> Open(std::string& error);
    ~XSession();
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // Gives each character a key of its own with no other level, so that typing it needs no
    // modifier and the key map never changes while the program runs (a client reads it lazily,
    // and a map changed between two presses would give the next key the wrong character).
    bool MapCharacters(const std::u32string& characters, std::string& error);
    // The key for a mapped character, or for a named key symbol (Return, BackSpace, Escape).
    KeyCode KeyOf(char32_t character) const;
    KeyCode KeyOfSymbol(KeySym symbol) const;

    // Whether the server's timestamps are the probe's monotonic clock in whole milliseconds
    // (as the X.Org server's are on Linux), so that a damage event's own time can be set
    // against a moment of the probe's; checked once, when the session opens.
    bool ServerClockIsMonotonic() const { return serverClockMonotonic_; }

    // A key pressed and released; returns the press's request serial (see Damage::serial).
    unsigned long Tap(KeyCode key);
    void Click(int x, int y);

    // The next damage event before `deadline`, following structure events on the way.
    std::optional<Damage> NextDamage(Clock::time_point deadline);
    // Every damage event written to stderr as it is read, for looking into a figure.
    void TraceDamage(bool on) { trace_ = on; }
    // Everything the server has sent so far handled, and the damage among it thrown away.
    void DiscardDamage();

    // The top-level windows made since the last call, with where they are now.
    void ForgetWindows() { windows_.clear(); }
    const std::map<Window, TopLevel>& Windows() const { return windows_; }
    // A mapped window among them whose name is exactly `name` (asks the server).
    std::optional<Window> MappedWindowNamed(const std::string& name);
    // Follows structure events until every window made since ForgetWindows is destroyed.
    bool WaitWindowsGone(Clock::time_point deadline);

private:
    explicit XSession(Display* display) : display_(display) {}
    bool CheckServerClock();
    void Follow(const XEvent& event);
    // Reads what the server sent; false when nothing came before the deadline.
    bool WaitReadable(Clock::time_point deadline);

    Display* display_;
    Window root_ = 0;
    int damageEventBase_ = 0;
    ::Damage rootDamage_ = 0;
    std::map<char32_t, KeyCode> characterKeys_;
    std::map<Window, TopLevel> windows_;
    bool trace_ = false;
    bool serverClockMonotonic_ = false;
};

}  // namespace desktop_bench
