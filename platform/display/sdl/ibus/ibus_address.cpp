/*
 * Finds the D-Bus address of the IBus daemon. IBUS_ADDRESS is used directly when set. Otherwise an
 * address-file path is built from the machine id, the display name and the configuration
 * directory, and that file is read and parsed. The address is dropped if the daemon pid recorded
 * in the file no longer exists. Every step answers nullopt on failure, which ends the search.
 */
#include "platform/display/sdl/ibus/ibus_address.h"

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>

#include "platform/files/regular_file.h"

namespace platform::display::sdl::ibus {

namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable and an empty one are treated alike.
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

// Address files are a few lines; anything longer is not one.
constexpr std::size_t kLargestFile = 4096;

std::optional<std::string> ReadSmallFile(const std::string& path) {
    DWORD error = 0;
    // The error code is not looked at: any failure to open means no file.
    const int fd = files::OpenRegularFile(path, error);
    if (fd < 0) return std::nullopt;
    std::string contents;
    std::array<char, 1024> chunk{};
    for (;;) {
        const ssize_t n = ::read(fd, chunk.data(), chunk.size());
        // An interrupted read is retried; any other failure stops reading and keeps what was read
        // so far.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        contents.append(chunk.data(), static_cast<std::size_t>(n));
        // Reading stops as soon as the contents pass 4096 bytes, so a large file is never read
        // whole.
        if (contents.size() > kLargestFile) {
            ::close(fd);
            return std::nullopt;
        }
    }
    ::close(fd);
    return contents;
}

// The D-Bus machine id: 32 hexadecimal digits on the first line.
std::optional<std::string> MachineId() {
    // The first file whose first 32 characters are all lowercase hexadecimal gives the id; the
    // rest of that file is ignored.
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        const auto contents = ReadSmallFile(path);
        if (!contents || contents->size() < 32) continue;
        const std::string id = contents->substr(0, 32);
        if (id.find_first_not_of("0123456789abcdef") == std::string::npos) return id;
    }
    return std::nullopt;
}

}  // namespace

AddressLookup LookupFromEnvironment() {
    AddressLookup lookup;
    lookup.address = Variable("IBUS_ADDRESS");
    lookup.addressFile = Variable("IBUS_ADDRESS_FILE");
    lookup.waylandDisplay = Variable("WAYLAND_DISPLAY");
    lookup.x11Display = Variable("DISPLAY");
    lookup.configHome = Variable("XDG_CONFIG_HOME");
    lookup.home = Variable("HOME");
    return lookup;
}

std::optional<std::string> AddressFilePath(const AddressLookup& lookup, std::string_view machineId) {
    // IBUS_ADDRESS_FILE is used as it stands, without the checks below.
    if (lookup.addressFile) return lookup.addressFile;
    std::string host = "unix";
    std::string number;
    if (lookup.waylandDisplay) {
        // A Wayland display name is used whole as the number, and the host stays "unix".
        number = *lookup.waylandDisplay;
    } else if (lookup.x11Display) {
        const std::string& display = *lookup.x11Display;
        const std::size_t colon = display.find(':');
        if (colon == std::string::npos) return std::nullopt;
        if (colon > 0) host = display.substr(0, colon);
        // The number runs from after the colon to the first dot: "host:1.0" gives host "host" and
        // number "1", and ":0" keeps "unix" and gives "0". With no dot, the length passed to
        // substr is huge, and substr clamps it to the end.
        number = display.substr(colon + 1, display.find('.', colon + 1) - (colon + 1));
    } else {
        return std::nullopt;
    }
    // A slash in host or number would add directory levels to the path, so it is refused.
    if (number.empty() || number.find('/') != std::string::npos || host.find('/') != std::string::npos) {
        return std::nullopt;
    }
    std::string config;
    if (lookup.configHome) config = *lookup.configHome;
    else if (lookup.home) config = *lookup.home + "/.config";
    else return std::nullopt;
    // For example, with no XDG_CONFIG_HOME, display ":0" gives $HOME/.config/ibus/bus/<machine
    // id>-unix-0.
    return config + "/ibus/bus/" + std::string(machineId) + "-" + host + "-" + number;
}

std::optional<AddressFile> ParseAddressFile(std::string_view contents) {
    AddressFile file;
    while (!contents.empty()) {
        const std::size_t end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        contents = end == std::string_view::npos ? std::string_view() : contents.substr(end + 1);
        if (line.starts_with("IBUS_ADDRESS=")) {
            // 13 is the length of "IBUS_ADDRESS="; a later line of the same kind replaces an
            // earlier one.
            file.address = std::string(line.substr(13));
        } else if (line.starts_with("IBUS_DAEMON_PID=")) {
            const std::string_view digits = line.substr(16);
            long pid = 0;
            const auto [rest, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
            // 16 is the length of "IBUS_DAEMON_PID=". A pid that isn't a positive whole number
            // leaves daemonPid unset, and then it isn't checked.
            if (error == std::errc() && rest == digits.data() + digits.size() && pid > 0) file.daemonPid = pid;
        }
    }
    if (file.address.empty()) return std::nullopt;
    return file;
}

std::optional<std::string> FindAddress() {
    const AddressLookup lookup = LookupFromEnvironment();
    if (lookup.address) return lookup.address;
    const auto machineId = MachineId();
    if (!machineId) return std::nullopt;
    const auto path = AddressFilePath(lookup, *machineId);
    if (!path) return std::nullopt;
    const auto contents = ReadSmallFile(*path);
    if (!contents) return std::nullopt;
    const auto file = ParseAddressFile(*contents);
    if (!file) return std::nullopt;
    // A daemon that has ended leaves its file behind.
    if (file->daemonPid > 0 && ::kill(static_cast<pid_t>(file->daemonPid), 0) != 0 && errno == ESRCH) {
        return std::nullopt;
    }
    return file->address;
}

}  // namespace platform::display::sdl::ibus
