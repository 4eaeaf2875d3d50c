// How much bigger than 96-DPI pixels the desktop wants windows drawn: the settings a desktop
// publishes, read without trusting them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace platform::display {

// An integer setting from an XSETTINGS blob (the _XSETTINGS_SETTINGS property), e.g. "Xft/DPI".
std::optional<std::int32_t> XSettingsInteger(std::span<const std::uint8_t> blob, std::string_view name);

// The "Xft.dpi" entry of the X resource database string (RESOURCE_MANAGER).
std::optional<double> XftDpiFromResources(std::string_view resources);

// What the desktop says, each where it said something.
struct DesktopScaleHints {
    std::optional<std::string_view> komaloreScale;  // KOMALORE_SCALE
    std::optional<std::string_view> gdkScale;  // GDK_SCALE
    std::optional<double> xsettingsDpi;  // Xft/DPI / 1024
    std::optional<double> resourcesDpi;  // Xft.dpi
    std::optional<double> physicalDpi;  // from the monitor's reported size
};

// The first hint that holds a usable value decides, in the order of the struct: the program's own
// variable, the toolkit-wide one, the desktop's font DPI (settings daemon, then resources), the
// monitor. Scales run from 1 to 8; a DPI becomes a scale from 168 (1.75 × 96) up.
int ChooseScale(const DesktopScaleHints& hints);

}  // namespace platform::display
