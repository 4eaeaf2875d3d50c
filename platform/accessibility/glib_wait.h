// GLib's default main context, run by the display's wait (display.h): the accessibility bridge
// talks D-Bus through it, so bus requests are answered whenever the program waits for input,
// in every modal loop too.
#pragma once

#include "platform/display/display.h"  // before GLib's headers (see atk_objects.h)

#include <glib.h>

#include <vector>

namespace platform::accessibility {

class GlibWaitSource final : public display::WaitSource {
public:
    void Prepare(std::vector<pollfd>& fds, int& timeoutMs) override;
    bool Dispatch(std::span<const pollfd> fds) override;

private:
    // One entry per wait in progress: a wait can run inside the dispatch of another (a modal
    // loop opened from a callback), and each dispatch needs the descriptors of its own prepare.
    struct Pass {
        bool acquired = false;
        gint priority = 0;
        std::vector<GPollFD> polled;
    };
    std::vector<Pass> passes_;
};

}  // namespace platform::accessibility
