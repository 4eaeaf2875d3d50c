/*
 * Reads IBus objects out of GVariants. Unwrap accepts a structure, bare or boxed in a variant,
 * only when it has the expected type and leading type name, and returns a reference the caller
 * releases. ReadText takes the string and the attribute list from a text, and Highlight scans that
 * list for the first background attribute covering a non-empty range. Utf8FromKeysym gives the
 * character of a printable keysym as UTF-8.
 */
#include "platform/display/sdl/ibus/ibus_text.h"

#include "platform/base/codepage.h"  // before GLib's headers: both name TRUE and FALSE

#include <glib.h>

namespace platform::display::sdl::ibus {

namespace {

// The attribute type Highlight looks for, the background colour that marks the clause under
// conversion.
constexpr std::uint32_t kAttributeBackground = 3;

// A variant holding a structure whose first member is `name` and that has the given type.
GVariant* Unwrap(GVariant* value, const char* type, const char* name) {
    if (!value) return nullptr;
    // Both forms yield a new reference, so the caller releases the result in every case.
    GVariant* inner =
        g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT) ? g_variant_get_variant(value) : g_variant_ref(value);
    if (!g_variant_is_of_type(inner, G_VARIANT_TYPE(type))) {
        g_variant_unref(inner);
        return nullptr;
    }
    const gchar* typeName = nullptr;
    g_variant_get_child(inner, 0, "&s", &typeName);
    if (g_strcmp0(typeName, name) != 0) {
        g_variant_unref(inner);
        return nullptr;
    }
    return inner;
}

// The loop stops at the first match. Attributes of another shape are skipped, and empty ranges
// (end not above start) are skipped too. An attribute of type 3 over 2..5 gives (2, 5).
std::optional<std::pair<std::uint32_t, std::uint32_t>> Highlight(GVariant* attributeList) {
    GVariant* list = Unwrap(attributeList, "(sa{sv}av)", "IBusAttrList");
    if (!list) return std::nullopt;
    std::optional<std::pair<std::uint32_t, std::uint32_t>> found;
    GVariant* attributes = g_variant_get_child_value(list, 2);
    const gsize n = g_variant_n_children(attributes);
    for (gsize i = 0; i < n && !found; ++i) {
        GVariant* item = g_variant_get_child_value(attributes, i);
        if (GVariant* attribute = Unwrap(item, "(sa{sv}uuuu)", "IBusAttribute")) {
            guint32 type = 0, value = 0, start = 0, end = 0;
            g_variant_get_child(attribute, 2, "u", &type);
            g_variant_get_child(attribute, 3, "u", &value);
            g_variant_get_child(attribute, 4, "u", &start);
            g_variant_get_child(attribute, 5, "u", &end);
            if (type == kAttributeBackground && end > start) found = std::pair{start, end};
            g_variant_unref(attribute);
        }
        g_variant_unref(item);
    }
    g_variant_unref(attributes);
    g_variant_unref(list);
    return found;
}

}  // namespace

// Child 2 is the string and child 3 the attribute list; the string is borrowed with &s and copied
// before the variant is released.
std::optional<Text> ReadText(GVariant* value) {
    GVariant* text = Unwrap(value, "(sa{sv}sv)", "IBusText");
    if (!text) return std::nullopt;
    Text result;
    const gchar* utf8 = nullptr;
    g_variant_get_child(text, 2, "&s", &utf8);
    result.utf8 = utf8 ? utf8 : "";
    GVariant* attributes = g_variant_get_child_value(text, 3);
    result.highlight = Highlight(attributes);
    g_variant_unref(attributes);
    g_variant_unref(text);
    return result;
}

// Printable ASCII and Latin-1 keysyms are their own code points; keysyms from 0x1000100 to
// 0x110ffff carry the code point plus 0x1000000, so 0x10003b1 becomes U+03B1. Every other keysym
// gives nothing.
std::optional<std::string> Utf8FromKeysym(std::uint32_t keysym) {
    std::uint32_t c = 0;
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff)) c = keysym;
    else if (keysym >= 0x1000100 && keysym <= 0x110ffff) c = keysym - 0x1000000;
    else return std::nullopt;
    // Surrogate code points have no UTF-8 form, so they give nothing.
    if (c >= 0xd800 && c <= 0xdfff) return std::nullopt;
    return EncodeUtf8(std::u32string(1, static_cast<char32_t>(c)));
}

}  // namespace platform::display::sdl::ibus
