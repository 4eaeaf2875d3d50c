// A GLib main context run by the display's wait: the layer's D-Bus clients (the accessibility
// bridge on GLib's default context, the input method on a context of its own) are answered
// whenever the program waits for input, in every modal loop too.
#pragma once

#include "platform/display/display.h"  // before GLib's headers (see atk_objects.h)

#include <glib.h>

#include <vector>

namespace platform::display {

class GlibWaitSource final : public WaitSource {
public:
    // Runs `context`; null runs GLib's default context.
    explicit GlibWaitSource(GMainContext* context = nullptr) : context_(context) {}

    void Prepare(std::vector<pollfd>& fds, int& timeoutMs) override;
    bool Dispatch(std::span<const pollfd> fds) override;

private:
    GMainContext* Context() const { return context_ ? context_ : g_main_context_default(); }

    // One entry per wait in progress: a wait can run inside the dispatch of another (a modal
    // loop opened from a callback), and each dispatch needs the descriptors of its own prepare.
    struct Pass {
        bool acquired = false;
        gint priority = 0;
        std::vector<GPollFD> polled;
    };
    GMainContext* context_;
    std::vector<Pass> passes_;
};

}  // namespace platform::display
