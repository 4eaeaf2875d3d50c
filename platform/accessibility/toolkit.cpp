#include "platform/accessibility/toolkit.h"

#include "platform/accessibility/atk_objects.h"

#include <map>

namespace platform::accessibility {

namespace {

struct GlobalListener {
    guint signal = 0;
    gulong hook = 0;
};

struct Listeners {
    std::map<guint, GlobalListener> byId;
    guint next = 1;
};

Listeners& GlobalListeners() {
    static Listeners listeners;
    return listeners;
}

// Event types come as "toolkit:type:signal" ("Gtk:AtkObject:state-change"); a hook on the
// signal of that type hears every object's emission. The older "window:create" form names no
// type: refusing it makes the bridge listen to the window interface's signals instead.
guint AddGlobalEventListener(GSignalEmissionHook listener, const gchar* eventType) {
    if (!listener || !eventType) return 0;
    gchar** parts = g_strsplit(eventType, ":", 3);
    guint id = 0;
    if (g_strv_length(parts) == 3) {
        const GType type = g_type_from_name(parts[1]);
        const guint signal = type ? g_signal_lookup(parts[2], type) : 0;
        if (signal) {
            const gulong hook = g_signal_add_emission_hook(signal, 0, listener, g_strdup(eventType), g_free);
            Listeners& l = GlobalListeners();
            id = l.next++;
            l.byId[id] = GlobalListener{signal, hook};
        }
    }
    g_strfreev(parts);
    return id;
}

void RemoveGlobalEventListener(guint id) {
    Listeners& l = GlobalListeners();
    const auto it = l.byId.find(id);
    if (it == l.byId.end()) return;
    g_signal_remove_emission_hook(it->second.signal, it->second.hook);
    l.byId.erase(it);
}

AtkObject* GetRoot() { return ApplicationObject(); }
const gchar* GetToolkitName() { return "Komalore"; }
const gchar* GetToolkitVersion() { return "1.0"; }

}  // namespace

bool AnyoneListens() { return !GlobalListeners().byId.empty(); }

void InstallToolkit(const std::string& applicationName) {
    RegisterObjectTypes();
    CreateApplicationObject(applicationName);
    // The class stays referenced for the program's life: the toolkit asks it for the root.
    static auto* util = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    util->add_global_event_listener = AddGlobalEventListener;
    util->remove_global_event_listener = RemoveGlobalEventListener;
    util->get_root = GetRoot;
    util->get_toolkit_name = GetToolkitName;
    util->get_toolkit_version = GetToolkitVersion;
}

}  // namespace platform::accessibility
