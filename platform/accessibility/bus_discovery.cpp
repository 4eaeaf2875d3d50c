/*
 * Finds the accessibility bus's address in two asynchronous GDBus steps: it opens a connection of
 * its own to the session bus, then calls GetAddress on the org.a11y.Bus service. One static Search
 * holds the state that every step shares: a generation counter, the cancellable, the open session
 * connection and the caller's callback. Each step passes on the generation it started under, and
 * Proceeds drops any reply whose generation no longer matches. Finish or CancelBusSearch closes
 * the connection and clears the state. FindAccessibilityBus cancels any earlier search before it
 * starts its own.
 */
#include "platform/accessibility/bus_discovery.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>

namespace platform::accessibility {

namespace {

// How long the accessibility service may take to start the bus it hands out.
constexpr gint kAddressTimeoutMs = 30000;

// The state of the one search in progress. `generation` counts searches, so that a reply can be
// matched to the search that asked for it.
struct Search {
    guint generation = 0;
    GCancellable* cancellable = nullptr;
    GDBusConnection* session = nullptr;
    std::function<void(std::optional<std::string>, const std::string&)> done;
};

Search& Current() {
    static Search search;
    return search;
}

void Finish(std::optional<std::string> address, const std::string& why) {
    Search& s = Current();
    if (s.session) {
        g_dbus_connection_close(s.session, nullptr, nullptr, nullptr);
        g_clear_object(&s.session);
    }
    g_clear_object(&s.cancellable);
    // The callback is moved into a local before it is called. If `done` starts a new search,
    // CancelBusSearch clears `s.done`, but the callback that is running is not destroyed. Finish
    // is then harmless a second time, because `s.done` is already empty.
    auto done = std::move(s.done);
    s.done = nullptr;
    if (done) done(std::move(address), why);
}

// An answer to an older search, or to one cancelled, is dropped; a failed step ends the search
// with the reason. Either way the error is cleared and the step goes no further.
bool Proceeds(gpointer generation, GError*& error, bool succeeded, const char* step) {
    // A reply is stale when it was cancelled or its generation is outdated. For example, a search
    // started under generation 3 is made stale when CancelBusSearch raises the counter to 4; its
    // reply is then dropped without calling `done`.
    const bool stale = (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) ||
        GPOINTER_TO_UINT(generation) != Current().generation;
    if (!stale && !succeeded) Finish(std::nullopt, std::string(step) + ": " + (error ? error->message : "no answer"));
    g_clear_error(&error);
    return !stale && succeeded;
}

void OnAddress(GObject* source, GAsyncResult* result, gpointer generation) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
    if (!Proceeds(generation, error, reply != nullptr, "the accessibility bus service")) {
        if (reply) g_variant_unref(reply);
        return;
    }
    const gchar* address = nullptr;
    // "&s" borrows the string inside `reply`, so it is copied into `found` before the variant is
    // released.
    g_variant_get(reply, "(&s)", &address);
    std::optional<std::string> found;
    if (address && *address) found = address;
    g_variant_unref(reply);
    // An empty address counts as none and gets its own reason.
    Finish(found, found ? "" : "the accessibility bus service gave no address");
}

void OnSessionConnected(GObject*, GAsyncResult* result, gpointer generation) {
    GError* error = nullptr;
    GDBusConnection* session = g_dbus_connection_new_for_address_finish(result, &error);
    if (!Proceeds(generation, error, session != nullptr, "the session bus")) {
        if (session) g_object_unref(session);
        return;
    }
    Search& s = Current();
    // The connection now belongs to the search, so that Finish or CancelBusSearch can close it.
    s.session = session;
    g_dbus_connection_call(session, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", nullptr,
                           G_VARIANT_TYPE("(s)"), G_DBUS_CALL_FLAGS_NONE, kAddressTimeoutMs, s.cancellable, OnAddress,
                           generation);
}

}  // namespace

std::optional<std::string> SessionBusAddress() {
    // The environment variable wins; an empty value counts as unset.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) return std::string(address);
    // A desktop session started by the service manager has its bus at a fixed place.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        struct stat st {};
        // Only a socket counts, and it is returned in D-Bus address form,
        // "unix:path=<runtime>/bus".
        if (::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) return "unix:path=" + path;
    }
    return std::nullopt;
}

void FindAccessibilityBus(std::function<void(std::optional<std::string>, const std::string&)> done) {
    // The counter is raised first, so `s.generation` from here on identifies this search.
    CancelBusSearch();
    Search& s = Current();
    const auto session = SessionBusAddress();
    if (!session) {
        // Called synchronously, before any state is stored, so nothing is left to clean up.
        if (done) done(std::nullopt, "no session bus");
        return;
    }
    s.done = std::move(done);
    s.cancellable = g_cancellable_new();
    // MESSAGE_BUS_CONNECTION makes GDBus register with the bus, which the later call to a named
    // service needs.
    const auto flags = static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                         G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);
    g_dbus_connection_new_for_address(session->c_str(), flags, nullptr, s.cancellable, OnSessionConnected,
                                      GUINT_TO_POINTER(s.generation));
}

void CancelBusSearch() {
    Search& s = Current();
    // The counter is raised before cancelling, so the callbacks fired by the cancellation see
    // themselves as stale.
    ++s.generation;
    if (s.cancellable) g_cancellable_cancel(s.cancellable);
    g_clear_object(&s.cancellable);
    if (s.session) {
        g_dbus_connection_close(s.session, nullptr, nullptr, nullptr);
        g_clear_object(&s.session);
    }
    // The dropped callback is never called.
    s.done = nullptr;
}

}  // namespace platform::accessibility
