// Where the accessibility bus is, asked of the session bus's accessibility service
// (org.a11y.Bus) without waiting: every step is asynchronous on GLib's default context, which the
// program runs while it waits for input. A session bus is only ever connected to, never launched.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform::accessibility {

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, or the user's bus socket in
// XDG_RUNTIME_DIR; none when neither is there.
std::optional<std::string> SessionBusAddress();

// Calls `done` once, from the main context, with the accessibility bus's address or with why
// there is none (at once when there is no session bus). A new search or Cancel drops the
// answer of the one before.
void FindAccessibilityBus(std::function<void(std::optional<std::string> address, const std::string& why)> done);
void CancelBusSearch();

}  // namespace platform::accessibility
