/*
 * Sends the accessibility code's diagnostics to stderr only when KOMALORE_ACCESSIBILITY_LOG is
 * set. It also routes GLib's messages into the same prefixed lines. Both GLib's classic log
 * handler and its structured log writer end in OnMessage, which drops info and debug levels and
 * formats the rest through Log.
 */
#include "platform/accessibility/diagnostics.h"

#include <glib.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace platform::accessibility {

namespace {

// The bits are tested from the most to the least severe, so flags that carry several levels take
// the name of the worst one.
const char* LevelName(GLogLevelFlags level) {
    if (level & G_LOG_LEVEL_ERROR) return "error";
    if (level & G_LOG_LEVEL_CRITICAL) return "critical";
    if (level & G_LOG_LEVEL_WARNING) return "warning";
    if (level & G_LOG_LEVEL_MESSAGE) return "message";
    if (level & G_LOG_LEVEL_INFO) return "info";
    return "debug";
}

void OnMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    // Debugging chatter stays out even of the log.
    if (!(level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE))) return;
    Log("%s %s: %s", domain && *domain ? domain : "(no domain)", LevelName(level), message ? message : "");
}

// Only NUL-terminated string fields (length below zero) are read. A missing domain prints as "(no
// domain)", and a missing message prints as empty.
GLogWriterOutput OnStructuredMessage(GLogLevelFlags level, const GLogField* fields, gsize count, gpointer) {
    const char* domain = nullptr;
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        if (g_strcmp0(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            domain = static_cast<const char*>(fields[i].value);
        if (g_strcmp0(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
            message = static_cast<const char*>(fields[i].value);
    }
    OnMessage(domain, level, message, nullptr);
    // The message is reported as handled even when Log prints nothing, so GLib's own writer never
    // prints it.
    return G_LOG_WRITER_HANDLED;
}

}  // namespace

bool LogEnabled() {
    // The variable is read once per process; later changes to it are not seen.
    static const bool enabled = [] {
        const char* value = std::getenv("KOMALORE_ACCESSIBILITY_LOG");
        return value && *value;
    }();
    return enabled;
}

void Log(const char* format, ...) {
    if (!LogEnabled()) return;
    va_list args;
    va_start(args, format);
    std::fprintf(stderr, "komalore: accessibility: ");
    std::vfprintf(stderr, format, args);
    std::fprintf(stderr, "\n");
    va_end(args);
}

void RouteLibraryMessages() {
    // A repeat call returns early, so the handlers are installed only once.
    static bool routed = false;
    if (routed) return;
    routed = true;
    g_log_set_default_handler(OnMessage, nullptr);
    g_log_set_writer_func(OnStructuredMessage, nullptr, nullptr);
}

double NowMs() {
    using namespace std::chrono;
    // The steady clock's epoch is unspecified, so only differences between two readings mean
    // anything.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace platform::accessibility
