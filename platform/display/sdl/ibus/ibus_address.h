// Where the desktop's IBus daemon listens. IBUS_ADDRESS names its bus outright; otherwise the
// daemon writes its address and process id to a file named after the machine and the display,
// in the user's configuration folder, and a client reads it from there.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform::display::sdl::ibus {

// What the environment says about it, each variable only when set and not empty.
struct AddressLookup {
    std::optional<std::string> address;  // IBUS_ADDRESS
    std::optional<std::string> addressFile;  // IBUS_ADDRESS_FILE
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    std::optional<std::string> x11Display;  // DISPLAY
    std::optional<std::string> configHome;  // XDG_CONFIG_HOME
    std::optional<std::string> home;  // HOME
};

AddressLookup LookupFromEnvironment();

// The address file's path as the daemon names it: <config>/ibus/bus/<machine id>-<host>-<display>,
// where a Wayland display is used whole and an X display "host:number.screen" gives its host
// ("unix" when empty) and number.
std::optional<std::string> AddressFilePath(const AddressLookup& lookup, std::string_view machineId);

struct AddressFile {
    std::string address;
    long daemonPid = 0;  // 0: the file didn't say
};

// The IBUS_ADDRESS= and IBUS_DAEMON_PID= lines of an address file; comments and other lines are
// skipped. Nothing when it names no address.
std::optional<AddressFile> ParseAddressFile(std::string_view contents);

// The bus address of a daemon running for this display, or nothing.
std::optional<std::string> FindAddress();

}  // namespace platform::display::sdl::ibus
