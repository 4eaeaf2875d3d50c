// The desktop's input method (IBus) spoken to over its own D-Bus bus, never waited for.
//
// Each key goes to the input method and is held, with the SDL events it made, until the input
// method says whether it took the key; keys that follow wait behind it, so nothing overtakes.
// A key the input method didn't take is then handed on as typed; one it took is dropped, and what
// it makes of it arrives as its composition and its committed text. (SDL's own client asks about
// each key while the program waits, gives up after 300 ms and types the key itself, while the
// input method, slow to answer on a busy machine, takes the key all the same: a stray letter.)
//
// An input method that goes (its daemon ended, or stuck past the bus's limit) lets the held keys
// through, and keys go straight on while it is away; a daemon that comes back, as after a restart
// of the desktop's input method, is found and spoken to again.
//
// The client runs on a GLib context of its own, which the display's wait runs.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/display/glib_wait.h"
#include "platform/display/sdl/ibus/ibus_address.h"

#include <gio/gio.h>

namespace platform::display::sdl::ibus {

// A key as the X server reported it: keysym, hardware keycode and modifier state.
struct RawKey {
    std::uint32_t keysym = 0;
    std::uint32_t keycode = 0;
    std::uint32_t state = 0;
    bool release = false;
};

// What the client hands on, in the order it is to be seen.
struct Output {
    enum class Kind {
        Event,  // an SDL event that was held for its key's answer
        Commit,  // text the input method committed
        Composition,  // the input method's composition (empty: none)
        Key,  // a key the input method sends back to the program as if typed
    };
    Kind kind = Kind::Event;
    SDL_Event event{};
    std::string text;
    int start = -1;  // Composition: the highlighted clause's first character, or the caret
    int length = -1;  // Composition: the clause's length, or -1 for a caret alone
    RawKey key;
};

// Held keys and their events, and what the input method sent, in order. Apart from the bus so
// that its ordering can be tested alone.
class KeyQueue {
public:
    // A key asked about; returns its ticket.
    std::uint64_t Ask();
    // A key that isn't asked about but must not overtake keys waiting for answers.
    void PassOn();
    // An event belonging to the newest key; false when no key is held (then it isn't kept).
    bool Hold(const SDL_Event& e);
    // The answer for a ticket: the key's events are dropped when the input method took it.
    void Answer(std::uint64_t ticket, bool taken);
    // Every held key answered as not taken (the input method is gone).
    void AnswerAll();
    void Emit(Output output) { ready_.push_back(std::move(output)); }

    bool Holding() const { return !held_.empty(); }
    std::optional<Output> Next();

private:
    struct Held {
        std::uint64_t ticket = 0;
        bool answered = false;
        bool taken = false;
        std::vector<SDL_Event> events;
    };
    void Release();

    std::uint64_t nextTicket_ = 1;
    std::deque<Held> held_;
    std::deque<Output> ready_;
};

class Client {
public:
    // Where a daemon listens now, or nothing.
    using AddressFinder = std::function<std::optional<std::string>()>;

    // Starts connecting to the bus at `address`; keys pass straight on until the input context is
    // made. While the input method is away, `find` is asked every second where one listens.
    explicit Client(const std::string& address, AddressFinder find = FindAddress);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Whether keys go to the input method now.
    bool Usable() const { return bus_ && !contextPath_.empty(); }
    void SendKey(const RawKey& key);
    void PassKeyOn() { queue_.PassOn(); }
    bool Hold(const SDL_Event& e) { return queue_.Hold(e); }
    std::optional<Output> Next() { return queue_.Next(); }

    // The program's text box gains or loses the keyboard; a loss ends the composition.
    void Focus(bool focused);
    // Where the candidate list goes: the caret, in screen pixels.
    void SetCaret(const SDL_Rect& screen);

    WaitSource& Waiter() { return wait_; }

private:
    static void Connected(GObject* source, GAsyncResult* result, gpointer self);
    static void ContextMade(GObject* source, GAsyncResult* result, gpointer self);
    static void KeyAnswered(GObject* source, GAsyncResult* result, gpointer data);
    static void Signal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                       GVariant* parameters, gpointer self);
    static void Closed(GDBusConnection*, gboolean, GError*, gpointer self);
    static gboolean LookAgain(gpointer self);

    void Connect(const std::string& address);
    // Ends the connection and whatever is still under way on it.
    void DropBus();
    void LookAgainIn(guint ms);
    void Call(const char* method, GVariant* parameters = nullptr);
    void Compose(Output composition);
    void SendFocus();
    // The input method is gone or stuck, or couldn't be reached: held keys go on as typed, and no
    // key is asked about until a daemon is found again.
    void GiveUp();

    AddressFinder find_;
    GMainContext* glib_;
    GlibWaitSource wait_;
    GCancellable* cancel_;  // the calls on the present connection
    GDBusConnection* bus_ = nullptr;
    std::string contextPath_;
    guint subscription_ = 0;
    GSource* lookAgain_ = nullptr;  // set while the input method is away
    // Attempts that fail look again later each time, up to half a minute; a daemon that answers
    // brings it back to a second.
    guint lookAgainMs_ = 1000;
    bool focused_ = false;
    std::optional<SDL_Rect> caret_;
    KeyQueue queue_;
    std::optional<Output> shownComposition_;  // what ShowPreeditText brings back
};

}  // namespace platform::display::sdl::ibus
