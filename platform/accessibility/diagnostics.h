// What the accessibility code and its libraries have to say. The bus is optional, so a program
// without one must stay silent: their messages go to stderr only when KOMALORE_ACCESSIBILITY_LOG
// is set (to anything but empty), each line prefixed with "komalore: accessibility:".
#pragma once

namespace platform::accessibility {

bool LogEnabled();
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Routes GLib's messages (the toolkit's, the bridge's, GIO's) through Log. Once per process.
void RouteLibraryMessages();
// Milliseconds on a monotonic clock, for the timings in the log.
double NowMs();

}  // namespace platform::accessibility
