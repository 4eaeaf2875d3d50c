// The program on the desktop's accessibility bus (AT-SPI), through the accessibility toolkit
// (ATK) and its bridge: every window and control with its role, name, states, text and action,
// and the changes told as they happen, so that a screen reader, a magnifier or a test tool sees
// and drives the program as it does toolkit programs.
//
// The bus is optional. Without a session bus, or when the desktop runs no accessibility bus, the
// program runs as it does without this, and says nothing about it. Nothing here waits for the
// bus: it is looked for while the program waits for input, and the bridge starts once it answers.
#pragma once

#include <string>

namespace platform::accessibility {

// Starts looking for the bus; returns at once. `applicationName` names the program on the bus.
void Start(const std::string& applicationName);
// Takes the program off the bus and forgets its objects.
void Stop();

// The objects, kept up to date with the window tree, without any bus: what Start makes once the
// bus answered, and what the tests read through the toolkit's own calls.
void ExposeWithoutBus(const std::string& applicationName);

enum class BusState {
    Off,  // not started, or stopped
    Looking,  // asking the session bus where the accessibility bus is
    Connected,  // the bridge is up
    Unavailable,  // no session bus, no accessibility bus, or the bridge could not start
    NoBus,  // objects without a bus (ExposeWithoutBus)
};
BusState CurrentBusState();

}  // namespace platform::accessibility
