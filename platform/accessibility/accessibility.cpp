/*
 * Keeps one process-wide session that moves from Off through Looking to Connected, or to
 * Unavailable or NoBus, and back to Off on Stop. Start connects at once when the environment
 * already names the bus; otherwise it asks FindAccessibilityBus and carries on in OnBusFound. Both
 * paths meet in StartBridge, which exposes the objects and listeners before it connects and takes
 * them back if the connection fails. While a session is looking or connected, the GLib wait source
 * is part of the display's wait, so bus answers are handled while the program waits for input.
 */
#include "platform/accessibility/accessibility.h"

#include "platform/accessibility/announcer.h"
#include "platform/accessibility/atk_objects.h"
#include "platform/accessibility/bus_discovery.h"
#include "platform/accessibility/diagnostics.h"
#include "platform/accessibility/toolkit.h"
#include "platform/display/glib_wait.h"
#include "platform/gdi/pictures.h"

#include <atk-bridge.h>
#include <glib.h>

#include <cstdlib>

namespace platform::accessibility {

namespace {

struct Session {
    // Every entry point checks this first: Start and ExposeWithoutBus act only from Off, and Stop
    // acts only away from it.
    BusState state = BusState::Off;
    std::string applicationName;
    display::GlibWaitSource waitSource;
    // Mirrors whether waitSource is added, so the source is added once and removed once.
    bool waiting = false;
    Announcer announcer;
    double startedMs = 0;
};

Session& Current() {
    static Session session;
    return session;
}

void WatchGlib(bool watch) {
    Session& s = Current();
    // Asking for the state already in place does nothing, so GiveUp followed by Stop removes the
    // source only once.
    if (watch == s.waiting) return;
    if (watch) display::AddWaitSource(&s.waitSource);
    else display::RemoveWaitSource(&s.waitSource);
    s.waiting = watch;
}

void Expose(const std::string& applicationName) {
    Session& s = Current();
    InstallToolkit(applicationName);
    win::SetWindowListener(&s.announcer);
    gdi::SetPictureListener([](HWND hwnd) { Current().announcer.PictureChanged(hwnd); });
}

void Unexpose() {
    win::SetWindowListener(nullptr);
    gdi::SetPictureListener(nullptr);
    // The listeners go before the objects, so no event can make a new object while the registry is
    // being emptied.
    ForgetAllObjects();
}

void GiveUp(const std::string& why) {
    Session& s = Current();
    Log("not on the accessibility bus: %s (%.1f ms after start)", why.c_str(), NowMs() - s.startedMs);
    s.state = BusState::Unavailable;
    WatchGlib(false);
}

void StartBridge() {
    Session& s = Current();
    Expose(s.applicationName);
    const double before = NowMs();
    // Connects to the accessibility bus at the address found (one round trip to a bus that is
    // already running); registering with the registry and hearing who listens come later, as
    // answers the wait picks up.
    const int result = atk_bridge_adaptor_init(nullptr, nullptr);
    const double after = NowMs();
    if (result != 0) {
        // The objects exposed just before are taken back, so a failed start leaves only the
        // Unavailable state and the log line.
        Unexpose();
        GiveUp("the bridge could not connect");
        return;
    }
    s.state = BusState::Connected;
    Log("on the accessibility bus: the bridge took %.1f ms, %.1f ms after start", after - before, after - s.startedMs);
}

void OnBusFound(std::optional<std::string> address, const std::string& why) {
    // An answer that arrives after Stop, or after the search has already given up, is dropped.
    if (Current().state != BusState::Looking) return;
    if (!address) {
        GiveUp(why);
        return;
    }
    Log("accessibility bus at %s, %.1f ms after start", address->c_str(), NowMs() - Current().startedMs);
    // The bridge reads the address from here; set, it asks neither the X server nor the session
    // bus, which it would do waiting for the answer.
    g_setenv("AT_SPI_BUS_ADDRESS", address->c_str(), TRUE);
    StartBridge();
}

}  // namespace

void Start(const std::string& applicationName) {
    Session& s = Current();
    if (s.state != BusState::Off) return;
    RouteLibraryMessages();
    s.applicationName = applicationName;
    s.startedMs = NowMs();
    // Only a value that reads as the number 1 turns the bridge off; "0", or a word that is not a
    // number, leaves it on.
    if (const char* disabled = std::getenv("NO_AT_BRIDGE"); disabled && std::atoi(disabled) == 1) {
        s.state = BusState::Unavailable;
        Log("NO_AT_BRIDGE is set");
        return;
    }
    WatchGlib(true);
    // A set, non-empty address skips the search and connects at once.
    if (const char* address = std::getenv("AT_SPI_BUS_ADDRESS"); address && *address) {
        StartBridge();
        return;
    }
    s.state = BusState::Looking;
    FindAccessibilityBus(OnBusFound);
    Log("looking for the accessibility bus (%.2f ms to start looking)", NowMs() - s.startedMs);
}

void Stop() {
    Session& s = Current();
    if (s.state == BusState::Off) return;
    CancelBusSearch();
    // The bridge is cleaned up only when its start succeeded; a search that is still running was
    // cancelled above.
    if (s.state == BusState::Connected) atk_bridge_adaptor_cleanup();
    Unexpose();
    WatchGlib(false);
    s.state = BusState::Off;
}

void ExposeWithoutBus(const std::string& applicationName) {
    Session& s = Current();
    if (s.state != BusState::Off) return;
    RouteLibraryMessages();
    s.applicationName = applicationName;
    // Because NoBus is not Off, Stop undoes this just as it undoes Start.
    s.state = BusState::NoBus;
    Expose(applicationName);
}

BusState CurrentBusState() { return Current().state; }

}  // namespace platform::accessibility
