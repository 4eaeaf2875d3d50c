/*
 * Runs GLib's prepare, query, check and dispatch cycle as a WaitSource. Prepare pushes one Pass,
 * and Dispatch pops the most recent one, so each Dispatch must answer the latest Prepare not yet
 * answered.
 */
#include "platform/display/glib_wait.h"

#include <algorithm>

namespace platform::display {

void GlibWaitSource::Prepare(std::vector<pollfd>& fds, int& timeoutMs) {
    GMainContext* context = Context();
    Pass& pass = passes_.emplace_back();
    pass.acquired = g_main_context_acquire(context) != FALSE;
    if (!pass.acquired) return;  // another thread runs the context
    g_main_context_prepare(context, &pass.priority);
    gint glibTimeout = -1;
    pass.polled.resize(8);
    // query reports how many descriptors it needs, so the array grows and the query runs again.
    // For example, with 11 descriptors the first try with 8 returns 11, and the second fits.
    for (;;) {
        const gint needed = g_main_context_query(context, pass.priority, &glibTimeout, pass.polled.data(),
                                                 static_cast<gint>(pass.polled.size()));
        if (needed <= static_cast<gint>(pass.polled.size())) {
            pass.polled.resize(static_cast<std::size_t>(std::max(needed, 0)));
            break;
        }
        pass.polled.resize(static_cast<std::size_t>(needed));
    }
    for (const GPollFD& p : pass.polled) fds.push_back(pollfd{p.fd, static_cast<short>(p.events), 0});
    // GLib's timeout only ever shortens the wait.
    if (glibTimeout >= 0 && (timeoutMs < 0 || glibTimeout < timeoutMs)) timeoutMs = glibTimeout;
}

bool GlibWaitSource::Dispatch(std::span<const pollfd> fds) {
    if (passes_.empty()) return false;
    Pass pass = std::move(passes_.back());
    passes_.pop_back();
    if (!pass.acquired) return false;
    GMainContext* context = Context();
    // Relies on `fds` holding exactly the entries this Prepare added, in the same order.
    for (std::size_t i = 0; i < pass.polled.size() && i < fds.size(); ++i) {
        pass.polled[i].revents = static_cast<gushort>(fds[i].revents);
    }
    const bool ready = g_main_context_check(context, pass.priority, pass.polled.data(),
                                            static_cast<gint>(pass.polled.size())) != FALSE;
    if (ready) g_main_context_dispatch(context);
    // Releases the context whether or not anything ran, matching the acquire made in Prepare.
    g_main_context_release(context);
    return ready;
}

}  // namespace platform::display
