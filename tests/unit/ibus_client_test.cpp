// The layer's own IBus client against an input method of the test's own on a private D-Bus bus:
// a key waits for the input method's answer however long it takes and is never typed beside what
// the input method makes of it, keys keep their order, an input method that goes away lets the
// held keys through, and one that comes back is spoken to again.
#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// The layer's header before GLib's: both name TRUE and FALSE.
#include "platform/display/sdl/ibus/ibus_client.h"

#include <gio/gio.h>

namespace ibus = platform::display::sdl::ibus;

namespace {

// Introspection data for the two interfaces the fake serves. Run registers them by index, so the
// bus interface must stay first and the input-context interface second.
constexpr char kInterfaces[] = R"(
<node>
  <interface name="org.freedesktop.IBus">
    <method name="CreateInputContext"><arg type="s" direction="in"/><arg type="o" direction="out"/></method>
  </interface>
  <interface name="org.freedesktop.IBus.InputContext">
    <method name="ProcessKeyEvent">
      <arg type="u" direction="in"/><arg type="u" direction="in"/><arg type="u" direction="in"/>
      <arg type="b" direction="out"/>
    </method>
    <method name="SetCapabilities"><arg type="u" direction="in"/></method>
    <method name="SetCursorLocation">
      <arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/><arg type="i" direction="in"/>
    </method>
    <method name="FocusIn"/>
    <method name="FocusOut"/>
    <method name="Reset"/>
  </interface>
</node>)";

// The only input context the fake hands out. Every CreateInputContext returns it, and every signal
// is emitted from it.
constexpr char kContextPath[] = "/org/freedesktop/IBus/InputContext_7";

// Builds an IBusText struct wrapped in a variant: the type name, an empty attachment dictionary
// (the nullptr), the text, and a variant holding an IBusAttrList with no attributes.
GVariant* IbusText(const char* text) {
    // The empty "av" of attributes; it is passed by pointer into the attribute list below.
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("av"));
    return g_variant_new_variant(g_variant_new("(sa{sv}sv)", "IBusText", nullptr, text,
                                               g_variant_new("(sa{sv}av)", "IBusAttrList", nullptr, &none)));
}

// An input method on its own thread: it takes the letters k and a (committing "か" at the a) and
// leaves every other key to the program; while `stalled`, it holds its answers back.
class FakeInputMethod {
public:
    // Blocks until Run has connected, registered both objects and finished its synchronous
    // RequestName. A client created right after construction therefore finds the name owned.
    explicit FakeInputMethod(const std::string& address) {
        thread_ = std::thread([this, address] { Run(address); });
        std::unique_lock lock(mutex_);
        started_.wait(lock, [&] { return running_; });
    }
    // The quit has to run on the fake's own thread. Run then releases the connection, loop and
    // context before join returns.
    ~FakeInputMethod() {
        Invoke([this] { g_main_loop_quit(loop_); });
        thread_.join();
    }

    // Runs on the fake's thread, so stalled_ and waiting_ are only ever touched there. Un-stalling
    // answers the held calls in the order they arrived.
    void Stall(bool stalled) {
        Invoke([this, stalled] {
            stalled_ = stalled;
            if (!stalled_) {
                for (GDBusMethodInvocation* call : waiting_) Answer(call);
                waiting_.clear();
            }
        });
    }
    // The input method ends, as a crash would: its connection goes.
    void Vanish() {
        Invoke([this] {
            // Closing the connection makes the bus daemon drop the fake's name, as it would for a
            // process that died.
            g_dbus_connection_close_sync(bus_, nullptr, nullptr);
            // Never answered; returning them on the closed connection only lets them go.
            for (GDBusMethodInvocation* call : waiting_)
                g_dbus_method_invocation_return_value(call, g_variant_new("(b)", FALSE));
            // The invocations were answered just above, so clearing only drops the pointers.
            waiting_.clear();
        });
    }
    // Counts each ProcessKeyEvent call, so one Type adds two: a press and a release.
    int KeysSeen() const { return keysSeen_; }
    // Returns a copy taken under the mutex, because Method appends on the fake's thread.
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }

private:
    // The context is pushed as thread default before the connection is made. That way the
    // connection's method calls are dispatched by this thread's loop rather than by the test
    // thread.
    void Run(const std::string& address) {
        context_ = g_main_context_new();
        g_main_context_push_thread_default(context_);
        loop_ = g_main_loop_new(context_, FALSE);
        bus_ = g_dbus_connection_new_for_address_sync(
            address.c_str(),
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        // No error is passed here, so a malformed kInterfaces would leave info null.
        GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterfaces, nullptr);
        // Only method calls are handled; the interfaces declare no properties.
        static const GDBusInterfaceVTable vtable = {&FakeInputMethod::Method, nullptr, nullptr, {}};
        g_dbus_connection_register_object(bus_, "/org/freedesktop/IBus", info->interfaces[0], &vtable, this, nullptr,
                                          nullptr);
        g_dbus_connection_register_object(bus_, kContextPath, info->interfaces[1], &vtable, this, nullptr, nullptr);
        g_dbus_node_info_unref(info);
        // Flags 0 means no replace and no queue flags. The reply is unreferenced and otherwise
        // ignored.
        GVariant* owned = g_dbus_connection_call_sync(
            bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.freedesktop.IBus", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
        if (owned) g_variant_unref(owned);
        {
            std::lock_guard lock(mutex_);
            running_ = true;
        }
        started_.notify_all();
        // Runs until the destructor's quit; the cleanup below follows in reverse order of
        // creation.
        g_main_loop_run(loop_);
        g_object_unref(bus_);
        g_main_loop_unref(loop_);
        g_main_context_pop_thread_default(context_);
        g_main_context_unref(context_);
    }

    // The callable is copied to the heap and deleted by the destroy notify once it has run. Calls
    // come from the test thread, which does not own context_, so the work is queued to the fake's
    // loop.
    void Invoke(std::function<void()> work) {
        auto* job = new std::function<void()>(std::move(work));
        g_main_context_invoke_full(
            context_, G_PRIORITY_DEFAULT,
            [](gpointer data) -> gboolean {
                (*static_cast<std::function<void()>*>(data))();
                return G_SOURCE_REMOVE;
            },
            job, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
    }

    // Handles every call on both registered objects on the fake's thread. Each method name is
    // recorded before it is answered, so Calls also lists calls that are left waiting.
    static void Method(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                       GVariant* parameters, GDBusMethodInvocation* call, gpointer data) {
        auto* self = static_cast<FakeInputMethod*>(data);
        {
            std::lock_guard lock(self->mutex_);
            self->calls_.push_back(name);
        }
        const std::string method = name;
        if (method == "CreateInputContext") {
            g_dbus_method_invocation_return_value(call, g_variant_new("(o)", kContextPath));
        } else if (method == "ProcessKeyEvent") {
            ++self->keysSeen_;
            // A stalled call is kept unanswered, so the client's ProcessKeyEvent stays pending
            // until Stall(false) or Vanish.
            if (self->stalled_) self->waiting_.push_back(call);
            else self->Answer(call);
        } else {
            // SetCapabilities, SetCursorLocation, FocusIn, FocusOut and Reset all get an empty
            // reply.
            g_dbus_method_invocation_return_value(call, nullptr);
        }
    }

    // Only k and a are taken, on press and on release alike, but only the press emits signals.
    // Typing "ka1" gives: k press, preedit "k" with cursor 1, shown; a press, an empty hidden
    // preedit, then a commit of か; 1, answered false. That is why the tests expect composition:k,
    // composition:, commit:か, then the held 1.
    void Answer(GDBusMethodInvocation* call) {
        guint32 keysym = 0, keycode = 0, state = 0;
        g_variant_get(g_dbus_method_invocation_get_parameters(call), "(uuu)", &keysym, &keycode, &state);
        // A state with bit 30 set counts as a release.
        const bool release = (state & (1u << 30)) != 0;
        bool taken = false;
        if (keysym == 'k') {
            taken = true;
            if (!release) Emit("UpdatePreeditText", g_variant_new("(@vub)", IbusText("k"), 1u, TRUE));
        } else if (keysym == 'a') {
            taken = true;
            if (!release) {
                Emit("UpdatePreeditText", g_variant_new("(@vub)", IbusText(""), 0u, FALSE));
                Emit("CommitText", g_variant_new("(@v)", IbusText("か")));
            }
        }
        // The reply goes out after the signals, so the client sees the text before it learns the
        // key was taken.
        g_dbus_method_invocation_return_value(call, g_variant_new("(b)", taken));
    }

    // A null destination broadcasts the signal to any listener on the bus.
    void Emit(const char* signal, GVariant* parameters) {
        g_dbus_connection_emit_signal(bus_, nullptr, kContextPath, "org.freedesktop.IBus.InputContext", signal,
                                      parameters, nullptr);
    }

    // mutex_ guards running_ and calls_. stalled_ and waiting_ are used only on the fake's thread.
    // keysSeen_ is atomic because the test thread reads it.
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable started_;
    bool running_ = false;
    GMainContext* context_ = nullptr;
    GMainLoop* loop_ = nullptr;
    GDBusConnection* bus_ = nullptr;
    bool stalled_ = false;
    std::vector<GDBusMethodInvocation*> waiting_;
    std::atomic<int> keysSeen_{0};
    std::vector<std::string> calls_;
};

// The display's wait, as the SDL display makes it, until `done` or 10 s.
bool WaitUntil(ibus::Client& client, const std::function<bool()>& done, int limitMs = 10000) {
    // False means the deadline passed first. Some callers ignore this and only wait for a fixed
    // time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::vector<pollfd> fds;
        // At most 20 ms per poll, so done is checked again that often; Prepare may lower the
        // timeout when GLib work is due.
        int timeout = 20;
        client.Waiter().Prepare(fds, timeout);
        ::poll(fds.data(), fds.size(), timeout);
        client.Waiter().Dispatch(fds);
    }
    return true;
}

// Only the type and key symbol are set; Collect reads nothing else.
SDL_Event KeyEvent(char key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    return e;
}

// A single-character string; the rest of the zeroed buffer terminates it.
SDL_Event TextEvent(char key) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    e.text.text[0] = key;
    return e;
}

// A key typed: its press goes to the input method with the events SDL made of it held behind.
void Type(ibus::Client& client, char key) {
    // The fixed keycode 38 is passed with every key. The two SDL events are held after the press
    // is sent, so they wait on that press's answer. The release is sent last.
    client.SendKey(ibus::RawKey{static_cast<std::uint32_t>(key), 38, 0, false});
    client.Hold(KeyEvent(key));
    client.Hold(TextEvent(key));
    client.SendKey(ibus::RawKey{static_cast<std::uint32_t>(key), 38, 0, true});
}

// What came out so far: "text:x" for a held text event let through, "key:x" for its key,
// "commit:.." and "composition:.." for what the input method made.
void Collect(ibus::Client& client, std::vector<std::string>& out) {
    // Drains every output ready now. Events come from Hold, the other kinds come from the input
    // method.
    while (auto o = client.Next()) {
        switch (o->kind) {
            case ibus::Output::Kind::Event:
                out.push_back((o->event.type == SDL_TEXTINPUT ? "text:" : "key:") +
                              std::string(1,
                                          o->event.type == SDL_TEXTINPUT ? o->event.text.text[0]
                                                                         : static_cast<char>(o->event.key.keysym.sym)));
                break;
            case ibus::Output::Kind::Commit: out.push_back("commit:" + o->text); break;
            case ibus::Output::Kind::Composition: out.push_back("composition:" + o->text); break;
            // "forwarded" for a key output; none of these tests expects it.
            case ibus::Output::Kind::Key: out.push_back("forwarded"); break;
        }
    }
}

class IbusClientOnABus : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts a private bus daemon for each test. The address stays empty when no dbus-daemon
        // could be started.
        bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
        g_test_dbus_up(bus_);
        address_ = g_test_dbus_get_bus_address(bus_);
        ASSERT_FALSE(address_.empty()) << "no dbus-daemon for the test's bus";
    }
    void TearDown() override {
        g_test_dbus_down(bus_);
        g_object_unref(bus_);
    }
    GTestDBus* bus_ = nullptr;
    std::string address_;
};

}  // namespace

TEST_F(IbusClientOnABus, ASlowInputMethodGetsEveryKeyAndNoneIsTypedBesideIt) {
    FakeInputMethod inputMethod(address_);
    ibus::Client client(address_);
    client.Focus(true);
    ASSERT_TRUE(WaitUntil(client, [&] { return client.Usable(); })) << "no input context";

    // The input method stalls far longer than SDL's 300 ms while "k", "a" and "1" are typed.
    inputMethod.Stall(true);
    Type(client, 'k');
    Type(client, 'a');
    Type(client, '1');
    std::vector<std::string> out;
    // Six calls: three keys, each a press and a release, all held unanswered by the stall.
    WaitUntil(client, [&] { return inputMethod.KeysSeen() == 6; });
    // 800 ms is well past SDL's 300 ms. Any output in that window would be a key typed beside the
    // input method.
    const auto stalledUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(800);
    WaitUntil(client, [&] {
        Collect(client, out);
        return std::chrono::steady_clock::now() > stalledUntil;
    });
    EXPECT_TRUE(out.empty()) << "nothing is typed while the input method hasn't answered";

    inputMethod.Stall(false);
    ASSERT_TRUE(WaitUntil(client, [&] {
        Collect(client, out);
        // Five outputs are expected: two compositions, the commit, and the untaken 1 as key plus
        // text.
        return out.size() >= 5;
    }));
    EXPECT_EQ(out, (std::vector<std::string>{"composition:k", "composition:", "commit:か", "key:1", "text:1"}))
        << "the letters the input method took come only as its kana; the key it left comes after";
    const auto calls = inputMethod.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "FocusIn"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetCapabilities"), calls.end());
}

// Where the client looks for a daemon while the input method is away: nowhere until `address` is
// set.
struct Finder {
    // Shared so that the copies captured by Find still follow the test's changes after the client
    // holds them. An empty optional means no daemon is found.
    std::shared_ptr<std::optional<std::string>> address = std::make_shared<std::optional<std::string>>();
    std::shared_ptr<std::atomic<int>> lookups = std::make_shared<std::atomic<int>>(0);
    ibus::Client::AddressFinder Find() const {
        return [address = address, lookups = lookups] {
            ++*lookups;
            return *address;
        };
    }
};

TEST_F(IbusClientOnABus, AnInputMethodThatGoesLetsTheHeldKeysThroughAndIsAskedNoMoreWhileAway) {
    auto inputMethod = std::make_unique<FakeInputMethod>(address_);
    Finder nowhere;
    ibus::Client client(address_, nowhere.Find());
    client.Focus(true);
    ASSERT_TRUE(WaitUntil(client, [&] { return client.Usable(); }));

    inputMethod->Stall(true);
    Type(client, 'k');
    Type(client, 'x');
    // Four calls: k and x, each a press and a release.
    WaitUntil(client, [&] { return inputMethod->KeysSeen() == 4; });
    inputMethod->Vanish();
    std::vector<std::string> out;
    ASSERT_TRUE(WaitUntil(client, [&] {
        Collect(client, out);
        return !client.Usable() && out.size() >= 4;
    }));
    // With the input method gone, each held pair is let through in the order it was typed, k
    // included even though the fake would have taken it.
    EXPECT_EQ(out, (std::vector<std::string>{"key:k", "text:k", "key:x", "text:x"}));

    // From now on keys go straight on, while no daemon is found again.
    client.SendKey(ibus::RawKey{'y', 38, 0, false});
    // False means the event was not held: with no input method, keys are not held back.
    EXPECT_FALSE(client.Hold(KeyEvent('y')));
    // Two lookups show the client keeps looking while away, and stays unusable meanwhile.
    ASSERT_TRUE(WaitUntil(client, [&] { return *nowhere.lookups >= 2; })) << "the client stopped looking";
    EXPECT_FALSE(client.Usable());
    // Destroys the fake explicitly so its thread stops before TearDown takes the bus down.
    inputMethod.reset();
}

TEST_F(IbusClientOnABus, AnInputMethodThatComesBackIsUsedAgain) {
    auto first = std::make_unique<FakeInputMethod>(address_);
    Finder finder;
    ibus::Client client(address_, finder.Find());
    client.Focus(true);
    // The caret is set before the first input method exists. The second is expected to receive
    // SetCursorLocation all the same.
    client.SetCaret(SDL_Rect{10, 20, 1, 12});
    ASSERT_TRUE(WaitUntil(client, [&] { return client.Usable(); }));
    first->Stall(true);
    Type(client, 'k');
    WaitUntil(client, [&] { return first->KeysSeen() == 2; });
    first->Vanish();
    std::vector<std::string> out;
    ASSERT_TRUE(WaitUntil(client, [&] {
        Collect(client, out);
        return !client.Usable() && out.size() >= 2;
    }));
    first.reset();

    // A daemon starts again (on the test's bus, where a restarted one would have a bus of its own).
    FakeInputMethod second(address_);
    *finder.address = address_;
    ASSERT_TRUE(WaitUntil(client, [&] { return client.Usable(); })) << "the input method that came back isn't used";
    out.clear();
    Type(client, 'k');
    Type(client, 'a');
    Type(client, '1');
    ASSERT_TRUE(WaitUntil(client, [&] {
        Collect(client, out);
        return out.size() >= 5;
    }));
    EXPECT_EQ(out, (std::vector<std::string>{"composition:k", "composition:", "commit:か", "key:1", "text:1"}));
    const auto calls = second.Calls();
    for (const char* told : {"SetCapabilities", "FocusIn", "SetCursorLocation"}) {
        EXPECT_NE(std::find(calls.begin(), calls.end(), told), calls.end())
            << "the input method that came back wasn't told " << told;
    }
}

TEST(IbusClient, NoInputMethodAtTheAddressLeavesKeysAlone) {
    Finder nowhere;
    // No daemon can exist at this path, and the finder finds none either.
    ibus::Client client("unix:path=/nonexistent/komalore-test-ibus", nowhere.Find());
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    WaitUntil(client, [&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_FALSE(client.Usable());
    client.SendKey(ibus::RawKey{'a', 38, 0, false});
    EXPECT_FALSE(client.Hold(KeyEvent('a'))) << "a key isn't held for an input method that isn't there";
}
