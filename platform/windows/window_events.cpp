/*
 * Keeps the one listener that Listener() returns; setting null silences all reports.
 */
#include "platform/windows/window_events.h"

namespace platform::win {

namespace detail {
WindowListener* windowListener = nullptr;
}

void SetWindowListener(WindowListener* listener) { detail::windowListener = listener; }

}  // namespace platform::win
