// The layer's own IBus client, apart from the bus: where it finds the daemon, how it reads IBus's
// texts, and the order in which held keys and the input method's output come out.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

// The layer's headers before GLib's: both name TRUE and FALSE.
#include "platform/display/sdl/ibus/ibus_address.h"
#include "platform/display/sdl/ibus/ibus_client.h"
#include "platform/display/sdl/ibus/ibus_text.h"

#include <glib.h>

namespace ibus = platform::display::sdl::ibus;

namespace {

// A machine id of 32 hex digits; AddressFilePath takes it as its second argument, and every
// expected file name begins with it unchanged.
constexpr char kMachine[] = "0123456789abcdef0123456789abcdef";

}  // namespace

// The expected name is the config directory plus ibus/bus/ plus the id, the host, and the display
// number. The host is "unix" when the display names none, and the screen after the dot is dropped.
// A set Wayland display is taken whole in place of the X one. Without a config home, the home's
// .config is used. An address file given outright wins over all of these. A display without a
// number, one that isn't a display, one holding a path, or no home at all gives no path.
TEST(IbusAddress, TheFileIsNamedAfterTheMachineAndTheDisplay) {
    using Text = std::optional<std::string>;
    // Each input is optional so that {} stands for a variable that isn't set, and an empty path
    // means no file is expected.
    struct Case {
        const char* name;
        Text x11, wayland, configHome, home, file;
        Text path;
    };
    const std::string id = kMachine;
    const Case cases[] = {
        {"a local X display", ":5", {}, "/c", {}, {}, "/c/ibus/bus/" + id + "-unix-5"},
        {"its screen left out", ":5.0", {}, "/c", {}, {}, "/c/ibus/bus/" + id + "-unix-5"},
        {"a display on a host", "far:1.0", {}, "/c", {}, {}, "/c/ibus/bus/" + id + "-far-1"},
        {"Wayland first, whole", ":1", "wayland-0", "/c", {}, {}, "/c/ibus/bus/" + id + "-unix-wayland-0"},
        {"the home's .config", ":2", {}, {}, "/h", {}, "/h/.config/ibus/bus/" + id + "-unix-2"},
        {"the file named outright", ":2", {}, {}, "/h", "/f", "/f"},
        {"no display", {}, {}, "/c", {}, {}, {}},
        {"no number", "far:", {}, "/c", {}, {}, {}},
        {"not a display", "nothing", {}, "/c", {}, {}, {}},
        {"a display that climbs out", ":0/../../x", {}, "/c", {}, {}, {}},
        {"no home at all", ":2", {}, {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // A fresh lookup for each case, so no field set by one case leaks into the next.
        ibus::AddressLookup lookup;
        lookup.x11Display = c.x11;
        lookup.waylandDisplay = c.wayland;
        lookup.configHome = c.configHome;
        lookup.home = c.home;
        lookup.addressFile = c.file;
        EXPECT_EQ(ibus::AddressFilePath(lookup, kMachine), c.path) << c.name;
    }
}

// Comment lines are skipped, and the address is taken whole, commas included. A process id is read
// only when the whole value is a number. With no address line, or an empty address, nothing is
// returned.
TEST(IbusAddress, TheFileGivesTheAddressAndTheDaemon) {
    const auto file = ibus::ParseAddressFile(
        "# This file is created by ibus-daemon, please do not modify it.\n"
        "# This file allows processes on the machine to find the\n"
        "IBUS_ADDRESS=unix:path=/tmp/ibus/dbus-Xy,guid=0123\n"
        "IBUS_DAEMON_PID=4242\n");
    ASSERT_TRUE(file);
    EXPECT_EQ(file->address, "unix:path=/tmp/ibus/dbus-Xy,guid=0123");
    EXPECT_EQ(file->daemonPid, 4242);

    const auto noPid = ibus::ParseAddressFile("IBUS_ADDRESS=unix:abstract=/x\nIBUS_DAEMON_PID=12ab\n");
    ASSERT_TRUE(noPid);
    // "12ab" is not read as 12: the file is still accepted, but its process id stays 0.
    EXPECT_EQ(noPid->daemonPid, 0) << "a process id that isn't a number is not taken";
    EXPECT_FALSE(ibus::ParseAddressFile("IBUS_DAEMON_PID=1\n"));
    EXPECT_FALSE(ibus::ParseAddressFile("IBUS_ADDRESS=\n"));
    EXPECT_FALSE(ibus::ParseAddressFile(""));
}

namespace {

// An IBusText as the daemon sends it, with attributes (type, value, start, end).
GVariant* MakeText(const char* text, std::vector<std::array<guint32, 4>> attributes) {
    // The attribute list is an array of variants, each wrapping one IBusAttribute tuple.
    GVariantBuilder list;
    g_variant_builder_init(&list, G_VARIANT_TYPE("av"));
    for (const auto& a : attributes) {
        // Each attribute is a tuple of its class name, an empty property dictionary (nullptr for
        // the a{sv}), then type, value, start and end.
        g_variant_builder_add(&list, "v",
                              g_variant_new("(sa{sv}uuuu)", "IBusAttribute", nullptr, a[0], a[1], a[2], a[3]));
    }
    // Passing the builder's address ends the builder and puts its array into the list tuple.
    GVariant* attributeList = g_variant_new("(sa{sv}av)", "IBusAttrList", nullptr, &list);
    // ref_sink turns the floating reference into one the caller owns, so each test must
    // g_variant_unref the result; the outer variant is the wrapping the daemon sends.
    return g_variant_ref_sink(
        g_variant_new_variant(g_variant_new("(sa{sv}sv)", "IBusText", nullptr, text, attributeList)));
}

}  // namespace

// Only the background attribute (type 3) names a clause. Here it spans characters 0 to 2, "私は".
// The underline over 2 to 6 and the attribute of type 2 don't change the result.
TEST(IbusText, TheTextAndTheClauseWithABackground) {
    // Anthy after Space: the clause under conversion with a background, the next underlined.
    GVariant* converting = MakeText("私は日本語を", {{1, 1, 2, 6}, {3, 0xc8c8f0, 0, 2}, {2, 0, 0, 2}});
    const auto text = ibus::ReadText(converting);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->utf8, "私は日本語を");
    ASSERT_TRUE(text->highlight);
    EXPECT_EQ(*text->highlight, (std::pair<std::uint32_t, std::uint32_t>{0, 2}));
    g_variant_unref(converting);

    GVariant* typing = MakeText("わたし", {{1, 1, 0, 3}});
    const auto underlined = ibus::ReadText(typing);
    ASSERT_TRUE(underlined);
    // The only attribute is an underline over the whole text.
    EXPECT_FALSE(underlined->highlight) << "an underline alone marks no clause";
    g_variant_unref(typing);

    GVariant* empty = MakeText("", {{3, 0, 2, 2}});
    const auto none = ibus::ReadText(empty);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->utf8, "");
    // The background attribute here starts and ends at 2, so it covers nothing.
    EXPECT_FALSE(none->highlight) << "a range of no characters is no clause";
    g_variant_unref(empty);
}

// A variant with another class name, another tuple shape, or a null pointer gives no text at all.
TEST(IbusText, WhatIsNotAnIbusTextIsRefused) {
    GVariant* otherName = g_variant_ref_sink(
        g_variant_new_variant(g_variant_new("(sa{sv}sv)", "IBusProperty", nullptr, "x", g_variant_new_string("y"))));
    EXPECT_FALSE(ibus::ReadText(otherName));
    g_variant_unref(otherName);
    GVariant* otherShape = g_variant_ref_sink(g_variant_new_variant(g_variant_new("(ss)", "IBusText", "x")));
    EXPECT_FALSE(ibus::ReadText(otherShape));
    g_variant_unref(otherShape);
    EXPECT_FALSE(ibus::ReadText(nullptr));

    // An attribute list of another shape leaves the text without a clause.
    GVariant* badList = g_variant_ref_sink(g_variant_new_variant(
        g_variant_new("(sa{sv}sv)", "IBusText", nullptr, "かな", g_variant_new("(s)", "IBusAttrList"))));
    const auto text = ibus::ReadText(badList);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->utf8, "かな");
    EXPECT_FALSE(text->highlight);
    g_variant_unref(badList);
}

// A Latin-1 keysym is its own code point (0xe9 is é). 0x1000000 plus a code point stands for that
// code point, beyond the BMP too (0x1020bb7 is U+20BB7). Function keys, control characters,
// surrogates and values past U+10FFFF give nothing.
TEST(IbusText, PrintableKeysymsType) {
    EXPECT_EQ(ibus::Utf8FromKeysym('a'), "a");
    EXPECT_EQ(ibus::Utf8FromKeysym(0xe9), "é");
    EXPECT_EQ(ibus::Utf8FromKeysym(0x1003042), "あ");
    EXPECT_EQ(ibus::Utf8FromKeysym(0x1020bb7), "𠮷");
    EXPECT_FALSE(ibus::Utf8FromKeysym(0xff0d)) << "Return";
    EXPECT_FALSE(ibus::Utf8FromKeysym(0x1f)) << "a control character";
    EXPECT_FALSE(ibus::Utf8FromKeysym(0x100d800)) << "a surrogate";
    EXPECT_FALSE(ibus::Utf8FromKeysym(0x1110000)) << "beyond Unicode";
}

namespace {

SDL_Event KeyDown(SDL_Keycode sym) {
    // Zeroed first, so every field but the type and the keysym is 0.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event Typed(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // snprintf cuts text too long for SDL's fixed buffer and always ends it with a NUL.
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    return e;
}

// What comes out, one word per output: "key:a", "text:a" for held events, "commit:..".
std::vector<std::string> Drain(ibus::KeyQueue& queue) {
    std::vector<std::string> out;
    // Next returns nothing once no output is ready. Events still behind an unanswered key stop the
    // loop, so they stay queued.
    while (auto o = queue.Next()) {
        if (o->kind == ibus::Output::Kind::Commit) out.push_back("commit:" + o->text);
        else if (o->event.type == SDL_KEYDOWN)
            out.push_back(std::string("key:") + static_cast<char>(o->event.key.keysym.sym));
        else if (o->event.type == SDL_TEXTINPUT) out.push_back(std::string("text:") + o->event.text.text);
    }
    return out;
}

}  // namespace

TEST(IbusKeyQueue, KeysComeOutInTheOrderTypedOnceAnswered) {
    ibus::KeyQueue queue;
    // Hold returns false when no asked key is waiting; the caller then handles the event itself.
    EXPECT_FALSE(queue.Hold(KeyDown('x'))) << "with no key waiting, events aren't held";

    // Ask returns a ticket for the key sent to the input method. Events held after it wait on its
    // answer.
    const auto first = queue.Ask();
    EXPECT_TRUE(queue.Hold(KeyDown('a')));
    EXPECT_TRUE(queue.Hold(Typed("a")));
    const auto second = queue.Ask();
    queue.Hold(KeyDown('b'));
    queue.Hold(Typed("b"));
    queue.PassOn();  // a key typed outside a text box, behind them
    queue.Hold(KeyDown('c'));

    // Answering a key out of order releases nothing while an earlier key is still unanswered.
    queue.Answer(second, false);
    EXPECT_TRUE(Drain(queue).empty()) << "the second key waits for the first";
    // The input method took the first key, and sends what it made of it before its answer.
    ibus::Output commit;
    commit.kind = ibus::Output::Kind::Commit;
    commit.text = "あ";
    queue.Emit(commit);
    // Answering true means the input method took the key: its own held events ("key:a", "text:a")
    // are dropped. The commit emitted before that answer still comes out first.
    queue.Answer(first, true);
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"commit:あ", "key:b", "text:b", "key:c"}));
    // Holding turns false once every asked key is answered and drained.
    EXPECT_FALSE(queue.Holding());

    // The ticket was already answered and its events are gone, so a second answer is ignored.
    queue.Answer(first, false);
    EXPECT_TRUE(Drain(queue).empty()) << "an answer for a key already gone changes nothing";
}

TEST(IbusKeyQueue, AnInputMethodGoneLetsEveryHeldKeyThrough) {
    ibus::KeyQueue queue;
    queue.Ask();
    queue.Hold(KeyDown('a'));
    const auto second = queue.Ask();
    queue.Hold(KeyDown('b'));
    queue.Answer(second, true);
    queue.Ask();
    queue.Hold(KeyDown('c'));
    // AnswerAll answers every key still waiting as not taken, which releases "a" and "c". "b" was
    // already answered as taken, so it stays dropped.
    queue.AnswerAll();
    EXPECT_EQ(Drain(queue), (std::vector<std::string>{"key:a", "key:c"}))
        << "keys not yet answered go on as typed; one the input method took stays taken";
}
