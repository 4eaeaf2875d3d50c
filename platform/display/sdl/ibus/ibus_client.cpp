/*
 * Connects to the IBus daemon's own bus without blocking, on a private GLib context that only the
 * display's wait runs, and exchanges keys, focus, caret and composition with one input context.
 * Connect starts an asynchronous connection; Connected subscribes to input-context signals and
 * asks for a context, and ContextMade stores its path, which makes the client usable. Each key
 * becomes a ticket in KeyQueue and a ProcessKeyEvent call, and KeyAnswered settles that ticket so
 * held SDL events are released in order. Signal turns commits, compositions and forwarded keys
 * into outputs on the same queue, which the caller drains with Next. Closure, an unreachable
 * daemon or a stuck call leads to GiveUp, which releases every held key, drops the bus and arms a
 * timer whose LookAgain asks find_ for an address and connects again.
 */
#include "platform/display/sdl/ibus/ibus_client.h"

#include <algorithm>
#include <utility>

#include "platform/display/sdl/ibus/ibus_text.h"

namespace platform::display::sdl::ibus {

namespace {

constexpr char kService[] = "org.freedesktop.IBus";
constexpr char kInputContext[] = "org.freedesktop.IBus.InputContext";
// IBus's capability bits: the program draws the composition itself, and says when it has focus.
constexpr guint32 kCapabilityPreedit = 1u << 0;
constexpr guint32 kCapabilityFocus = 1u << 3;
// Added to the state of a key release sent to the input method, and stripped from forwarded keys
// into RawKey::release.
constexpr guint32 kReleaseMask = 1u << 30;
// X keycodes start at 8; IBus counts from the kernel's 0.
constexpr std::uint32_t kXKeycodeOffset = 8;
// X modifier bits for Control and Mod1; a forwarded key pressed with either of them is handed on
// as a key only, never also as text.
constexpr std::uint32_t kControlMask = 1u << 2;
constexpr std::uint32_t kMod1Mask = 1u << 3;

// One is allocated on the heap for each ProcessKeyEvent call and carries the client and ticket to
// KeyAnswered, which owns and frees it on every path.
struct KeyCall {
    Client* client;
    std::uint64_t ticket;
};

// Calls end this way when DropBus or the destructor cancels cancel_; such endings must not lead to
// another GiveUp.
bool Cancelled(const GError* error) { return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED); }

// The context is made the thread's default while a call is made, so that its answer and the
// connection's signals are dispatched there, by the display's wait.
class ContextScope {
public:
    // Asynchronous calls started inside the scope capture the thread-default context, so their
    // callbacks run on glib_ rather than on the thread's default context.
    explicit ContextScope(GMainContext* context) : context_(context) { g_main_context_push_thread_default(context_); }
    ~ContextScope() { g_main_context_pop_thread_default(context_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    GMainContext* context_;
};

}  // namespace

// Tickets start at 1 and only grow. The new entry is unanswered, and every event passed to Hold
// afterwards attaches to it until the next Ask or PassOn.
std::uint64_t KeyQueue::Ask() {
    const std::uint64_t ticket = nextTicket_++;
    held_.push_back(Held{ticket, false, false, {}});
    return ticket;
}

// With nothing held, no entry is needed: Hold then returns false and the caller hands the key's
// events on itself. Otherwise an entry that is already answered and not taken keeps the key in
// line. For example, with ticket 1 asked and ticket 2 passed on, answering 1 as taken drops 1's
// events and releases 2's.
void KeyQueue::PassOn() {
    if (held_.empty()) return;
    held_.push_back(Held{nextTicket_++, true, false, {}});
}

// The event joins the newest entry, whether that entry was asked about or passed on.
bool KeyQueue::Hold(const SDL_Event& e) {
    if (held_.empty()) return false;
    held_.back().events.push_back(e);
    return true;
}

// Linear search by ticket. A ticket that AnswerAll already settled has been popped, so its late
// answer finds nothing.
void KeyQueue::Answer(std::uint64_t ticket, bool taken) {
    auto it = std::find_if(held_.begin(), held_.end(), [&](const Held& h) { return h.ticket == ticket; });
    if (it == held_.end()) return;  // answered already, when the input method was given up on
    it->answered = true;
    it->taken = taken;
    Release();
}

// Every unanswered key counts as not taken, so Release hands on all held events in their original
// order.
void KeyQueue::AnswerAll() {
    for (Held& h : held_) {
        if (!h.answered) h.answered = true, h.taken = false;
    }
    Release();
}

// Entries leave only from the front, so an answered key waits behind any earlier unanswered one.
// For example, with 1 unanswered and 2 answered nothing moves; once 1 is answered as not taken,
// 1's events go out, then 2's. A taken key's events are discarded.
void KeyQueue::Release() {
    while (!held_.empty() && held_.front().answered) {
        Held front = std::move(held_.front());
        held_.pop_front();
        if (front.taken) continue;
        for (const SDL_Event& e : front.events) {
            Output out;
            out.kind = Output::Kind::Event;
            out.event = e;
            ready_.push_back(std::move(out));
        }
    }
}

// Outputs come out first in, first out: released events mixed with whatever Emit queued, in the
// order each became ready.
std::optional<Output> KeyQueue::Next() {
    if (ready_.empty()) return std::nullopt;
    Output out = std::move(ready_.front());
    ready_.pop_front();
    return out;
}

// The wait source is added before Connect so that the connection's callback can be dispatched.
// Connect returns at once, and keys pass straight on until ContextMade runs.
Client::Client(const std::string& address, AddressFinder find)
    : find_(std::move(find)), glib_(g_main_context_new()), wait_(glib_), cancel_(g_cancellable_new()) {
    AddWaitSource(&wait_);
    Connect(address);
}

// The retry timer is destroyed before the bus is dropped so that LookAgain cannot run on a client
// being torn down. DropBus swaps in a fresh cancellable, which is then cancelled and released.
Client::~Client() {
    RemoveWaitSource(&wait_);
    if (lookAgain_) {
        g_source_destroy(lookAgain_);
        g_source_unref(lookAgain_);
    }
    DropBus();
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
    // Answers still on their way are never dispatched: nothing runs this context any more.
    g_main_context_unref(glib_);
}

// The flags authenticate as a client and register with the bus as a message-bus connection, which
// the named-service calls made later need. Connected runs later on glib_.
void Client::Connect(const std::string& address) {
    ContextScope scope(glib_);
    g_dbus_connection_new_for_address(address.c_str(),
                                      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                      nullptr, cancel_, &Client::Connected, this);
}

// The signal subscription and the "closed" handler are removed before closing, so this close does
// not come back through Closed into GiveUp. Clearing contextPath_ makes Usable false.
void Client::DropBus() {
    if (!bus_) return;
    if (subscription_) g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    subscription_ = 0;
    g_signal_handlers_disconnect_by_data(bus_, this);
    // The calls still waiting on it end as cancelled, and are let go.
    g_cancellable_cancel(cancel_);
    g_object_unref(cancel_);
    // A new cancellable, so that calls on the next connection do not start out cancelled.
    cancel_ = g_cancellable_new();
    {
        ContextScope scope(glib_);
        // Closed inside the scope so that any work the close queues is tied to glib_.
        g_dbus_connection_close(bus_, nullptr, nullptr, nullptr);
    }
    g_object_unref(bus_);
    bus_ = nullptr;
    contextPath_.clear();
}

// A failure other than cancellation counts as an unreachable daemon: GiveUp schedules another
// look. Cancellation means the client itself dropped the attempt, so nothing is done.
void Client::Connected(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_finish(result, &error);
    if (!bus) {
        const bool cancelled = Cancelled(error);
        g_error_free(error);
        if (!cancelled) static_cast<Client*>(data)->GiveUp();
        return;
    }
    auto* self = static_cast<Client*>(data);
    self->bus_ = bus;
    // Keeps a closed bus from ending the process; the "closed" signal goes to Closed instead.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    g_signal_connect(bus, "closed", G_CALLBACK(&Client::Closed), self);
    // No sender or path filter: every InputContext signal on the bus arrives, and Signal keeps
    // only those for contextPath_.
    self->subscription_ = g_dbus_connection_signal_subscribe(bus, nullptr, kInputContext, nullptr, nullptr, nullptr,
                                                             G_DBUS_SIGNAL_FLAGS_NONE, &Client::Signal, self, nullptr);
    // The reply's object path becomes contextPath_ in ContextMade.
    g_dbus_connection_call(bus, kService, "/org/freedesktop/IBus", "org.freedesktop.IBus", "CreateInputContext",
                           g_variant_new("(s)", "Komalore"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NONE, -1,
                           self->cancel_, &Client::ContextMade, self);
}

// An error from a connection that has since been replaced is ignored, because that connection has
// already been given up. On success the retry delay returns to one second, since a daemon
// answered.
void Client::ContextMade(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<Client*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!reply) {
        const bool cancelled = Cancelled(error);
        g_error_free(error);
        if (!cancelled && G_DBUS_CONNECTION(source) == self->bus_) self->GiveUp();
        return;
    }
    const gchar* path = nullptr;
    g_variant_get(reply, "(&o)", &path);
    self->contextPath_ = path ? path : "";
    g_variant_unref(reply);
    // Without a path no context can be used, so the daemon is treated as failed.
    if (self->contextPath_.empty()) return self->GiveUp();
    self->lookAgainMs_ = 1000;
    self->Call("SetCapabilities", g_variant_new("(u)", kCapabilityPreedit | kCapabilityFocus));
    // Focus changes made before the context existed were only recorded in focused_, so they are
    // replayed here.
    if (self->focused_) self->SendFocus();
}

void Client::Closed(GDBusConnection*, gboolean, GError*, gpointer self) { static_cast<Client*>(self)->GiveUp(); }

// A call made without waiting for its reply: no reply type, no callback. When unusable, the
// floating parameter variant is sunk and released so that it is not leaked.
void Client::Call(const char* method, GVariant* parameters) {
    if (!Usable()) {
        if (parameters) g_variant_unref(g_variant_ref_sink(parameters));
        return;
    }
    ContextScope scope(glib_);
    g_dbus_connection_call(bus_, kService, contextPath_.c_str(), kInputContext, method, parameters, nullptr,
                           G_DBUS_CALL_FLAGS_NONE, -1, cancel_, nullptr, nullptr);
}

// When unusable, the key is still lined up behind any held keys through PassOn. X keycodes drop by
// 8: 38 becomes 30, and anything below 8 becomes 0.
void Client::SendKey(const RawKey& key) {
    if (!Usable()) return queue_.PassOn();
    const std::uint64_t ticket = queue_.Ask();
    const guint32 keycode = key.keycode >= kXKeycodeOffset ? key.keycode - kXKeycodeOffset : 0;
    const guint32 state = key.state | (key.release ? kReleaseMask : 0);
    ContextScope scope(glib_);
    // No limit but the bus's own: a key the input method answers late is still its key, and the
    // keys behind it wait for it. The call ends after the bus's 25 s limit at the most; then the
    // input method is given up on.
    g_dbus_connection_call(bus_, kService, contextPath_.c_str(), kInputContext, "ProcessKeyEvent",
                           g_variant_new("(uuu)", key.keysym, keycode, state), G_VARIANT_TYPE("(b)"),
                           G_DBUS_CALL_FLAGS_NONE, -1, cancel_, &Client::KeyAnswered,
                           std::make_unique<KeyCall>(KeyCall{this, ticket}).release());
}

// If the connection is no longer bus_, GiveUp has already released this key through AnswerAll.
// Cancellation needs nothing. Any other error releases the key as not taken; a timeout, a closed
// connection or a missing reply also gives up on the daemon. Other D-Bus errors keep the
// connection.
void Client::KeyAnswered(GObject* source, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<KeyCall> call(static_cast<KeyCall*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    // An answer on a connection already given up on: its key went on when it was.
    if (G_DBUS_CONNECTION(source) != call->client->bus_) {
        if (reply) g_variant_unref(reply);
        if (error) g_error_free(error);
        return;
    }
    if (!reply) {
        const bool cancelled = Cancelled(error);
        const bool gone = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_TIMED_OUT) ||
            g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CLOSED) ||
            g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NO_REPLY);
        g_error_free(error);
        if (cancelled) return;
        call->client->queue_.Answer(call->ticket, false);
        if (gone) call->client->GiveUp();
        return;
    }
    gboolean taken = FALSE;
    g_variant_get(reply, "(b)", &taken);
    g_variant_unref(reply);
    // A taken key's held events are dropped; its effect comes through the signals instead.
    call->client->queue_.Answer(call->ticket, taken != FALSE);
}

// Goes straight to the ready list, so it is not held behind keys still awaiting answers.
void Client::Compose(Output composition) {
    composition.kind = Output::Kind::Composition;
    queue_.Emit(composition);
}

// Signals from other input contexts on the same bus, or any arriving while unusable, are ignored.
void Client::Signal(GDBusConnection*, const gchar*, const gchar* path, const gchar*, const gchar* name,
                    GVariant* parameters, gpointer data) {
    auto* self = static_cast<Client*>(data);
    if (!self->Usable() || g_strcmp0(path, self->contextPath_.c_str()) != 0) return;
    const std::string_view signal = name ? name : "";
    // The text comes wrapped as (v); an empty commit produces no output.
    if (signal == "CommitText" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(v)"))) {
        GVariant* value = g_variant_get_child_value(parameters, 0);
        const auto text = ReadText(value);
        g_variant_unref(value);
        if (text && !text->utf8.empty()) {
            Output out;
            out.kind = Output::Kind::Commit;
            out.text = text->utf8;
            self->queue_.Emit(std::move(out));
        }
    } else if ((signal == "UpdatePreeditText" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(vub)"))) ||
               (signal == "UpdatePreeditTextWithMode" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(vubu)")))) {
        // Both preedit signals carry text, cursor and visibility in their first three members; the
        // extra mode member of the second is not read.
        GVariant* value = g_variant_get_child_value(parameters, 0);
        guint32 cursor = 0;
        gboolean visible = FALSE;
        g_variant_get_child(parameters, 1, "u", &cursor);
        g_variant_get_child(parameters, 2, "b", &visible);
        const auto text = ReadText(value);
        g_variant_unref(value);
        if (!text) return;
        Output composition;
        composition.text = text->utf8;
        // The clause under conversion when there is one (the input method's caret stands at its
        // start), otherwise the caret alone.
        if (text->highlight) {
            // Clamped before the cast so that a huge value cannot overflow int. A highlight of (2,
            // 5) gives start 2 and length 3.
            composition.start = static_cast<int>(std::min<std::uint32_t>(text->highlight->first, INT32_MAX));
            composition.length =
                static_cast<int>(std::min<std::uint32_t>(text->highlight->second - text->highlight->first, INT32_MAX));
        } else {
            // With no clause, only the caret is marked: length -1.
            composition.start = static_cast<int>(std::min<std::uint32_t>(cursor, INT32_MAX));
            composition.length = -1;
        }
        // Stored before visibility is applied, so a later ShowPreeditText can bring back text that
        // is hidden now.
        self->shownComposition_ = composition;
        if (!visible) composition.text.clear();
        self->Compose(std::move(composition));
    } else if (signal == "HidePreeditText") {
        // An empty composition clears what is shown, but shownComposition_ is kept for
        // ShowPreeditText.
        self->Compose(Output{});
    } else if (signal == "ShowPreeditText") {
        if (self->shownComposition_) self->Compose(*self->shownComposition_);
    } else if (signal == "ForwardKeyEvent" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uuu)"))) {
        // The keycode gets 8 added back (30 becomes 38), and the release bit moves into
        // RawKey::release.
        guint32 keysym = 0, keycode = 0, state = 0;
        g_variant_get(parameters, "(uuu)", &keysym, &keycode, &state);
        Output key;
        key.kind = Output::Kind::Key;
        key.key = RawKey{keysym, keycode + kXKeycodeOffset, state & ~kReleaseMask, (state & kReleaseMask) != 0};
        self->queue_.Emit(key);
        // Releases and Ctrl or Alt combinations go on as keys only. Other printable keysyms also
        // produce a commit with their character, so keysym 0x61 also commits "a".
        if (key.key.release || (state & (kControlMask | kMod1Mask))) return;
        if (auto typed = Utf8FromKeysym(keysym)) {
            Output text;
            text.kind = Output::Kind::Commit;
            text.text = std::move(*typed);
            self->queue_.Emit(std::move(text));
        }
    }
}

// The caret is re-sent with focus because SetCaret only records it while the client is unfocused
// or unusable.
void Client::SendFocus() {
    Call("FocusIn");
    if (caret_) Call("SetCursorLocation", g_variant_new("(iiii)", caret_->x, caret_->y, caret_->w, caret_->h));
}

// Repeated calls with the same state do nothing. While unusable, the state is only recorded, and
// ContextMade replays it.
void Client::Focus(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    if (!Usable()) return;
    if (focused) {
        SendFocus();
    } else {
        // The composition ends with the focus, as the input method is told.
        Call("Reset");
        Call("FocusOut");
    }
}

// Always recorded; sent only while focused, and Call drops it anyway while unusable.
void Client::SetCaret(const SDL_Rect& screen) {
    caret_ = screen;
    if (focused_) Call("SetCursorLocation", g_variant_new("(iiii)", screen.x, screen.y, screen.w, screen.h));
}

// A set lookAgain_ means the daemon has already been given up on, so a second trigger is ignored.
// Usable is read before DropBus clears it. A visible composition is cleared with an empty one. The
// retry runs after the current delay, and that delay doubles only when no context was ever made:
// 1000, 2000, 4000 … up to 30000 ms.
void Client::GiveUp() {
    if (lookAgain_) return;
    const bool answered = Usable();
    queue_.AnswerAll();
    if (shownComposition_ && !shownComposition_->text.empty()) Compose(Output{});
    shownComposition_.reset();
    DropBus();
    LookAgainIn(lookAgainMs_);
    // A daemon that couldn't be reached is looked for less often each time.
    if (!answered) lookAgainMs_ = std::min<guint>(lookAgainMs_ * 2, 30000);
}

// A one-shot timer on glib_; lookAgain_ keeps a reference until LookAgain or the destructor
// releases it.
void Client::LookAgainIn(guint ms) {
    lookAgain_ = g_timeout_source_new(ms);
    g_source_set_callback(lookAgain_, &Client::LookAgain, this, nullptr);
    g_source_attach(lookAgain_, glib_);
}

// lookAgain_ is cleared before Connect so that a failed connection can reach GiveUp again. When no
// address is found, the next look comes in one second regardless of the backoff. Returning remove
// makes the context destroy the source.
gboolean Client::LookAgain(gpointer data) {
    auto* self = static_cast<Client*>(data);
    g_source_unref(self->lookAgain_);
    self->lookAgain_ = nullptr;
    if (const auto address = self->find_()) {
        self->Connect(*address);
    } else {
        self->LookAgainIn(1000);
    }
    return G_SOURCE_REMOVE;
}

}  // namespace platform::display::sdl::ibus
