// IBus's objects as they come over D-Bus, each a structure that begins with its type name and a
// dictionary of properties: a text ("IBusText", {}, text, <attribute list>), its attribute list
// ("IBusAttrList", {}, [<attribute>...]) and an attribute ("IBusAttribute", {}, type, value,
// start, end), where start and end count characters.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

using GVariant = struct _GVariant;  // GLib's

namespace platform::display::sdl::ibus {

struct Text {
    std::string utf8;
    // The first range with a background colour: how input methods mark the clause under
    // conversion (the other clauses are underlined).
    std::optional<std::pair<std::uint32_t, std::uint32_t>> highlight;
};

// Reads an IBusText; nothing when the value isn't one. Attributes of other shapes are skipped.
std::optional<Text> ReadText(GVariant* value);

// X keysyms, which IBus uses for keys too: the character a printable one types (Latin-1 and the
// Unicode range), or nothing.
std::optional<std::string> Utf8FromKeysym(std::uint32_t keysym);

}  // namespace platform::display::sdl::ibus
