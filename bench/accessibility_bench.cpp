// Start-up and repaint with the program's objects on view to assistive technologies (as when the
// bridge is up), with nobody listening and with a listener, beside BM_HeadlessStartupToFirstPaint and
// BM_EditorFullRepaint, which run without the objects at all.
#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "platform/accessibility/accessibility.h"
#include "platform/display/glib_wait.h"
#include "tests/support/headless_app.h"

// GLib's headers after the layer's: GLib defines TRUE and FALSE when they are not defined yet.
#include <atk/atk.h>

namespace {

using komalore_test::HeadlessApp;
using komalore_test::TemporaryDrive;

// Every object made, as a reader that walked the whole tree would leave them.
void WalkTree(AtkObject* object) {
    for (int i = 0; i < atk_object_get_n_accessible_children(object); ++i) {
        AtkObject* child = atk_object_ref_accessible_child(object, i);
        WalkTree(child);
        g_object_unref(child);
    }
}

gboolean Heard(GSignalInvocationHint*, guint, const GValue*, gpointer) { return TRUE; }

// With `listening`, a reader hears the focus, state and window signals, as the bridge does once
// an assistive technology asked for events; without, the objects are on view and nobody listens.
void StartupToFirstPaintExposed(benchmark::State& state, bool listening) {
    TemporaryDrive drive;
    for (auto _ : state) {
        platform::accessibility::ExposeWithoutBus("komalore");
        std::vector<guint> listeners;
        if (listening) {
            for (const char* event :
                 {"Gtk:AtkObject:state-change", "Gtk:AtkObject:children-changed", "Atk:AtkWindow:create"}) {
                listeners.push_back(atk_add_global_event_listener(Heard, event));
            }
        }
        HeadlessApp app;
        app.Then([&] { app.Key(VK_ESCAPE); });
        app.Run();
        for (guint id : listeners) atk_remove_global_event_listener(id);
        platform::accessibility::Stop();
    }
}

void BM_HeadlessStartupToFirstPaintAccessible(benchmark::State& state) { StartupToFirstPaintExposed(state, false); }
BENCHMARK(BM_HeadlessStartupToFirstPaintAccessible)->Unit(benchmark::kMillisecond);

void BM_HeadlessStartupToFirstPaintListened(benchmark::State& state) { StartupToFirstPaintExposed(state, true); }
BENCHMARK(BM_HeadlessStartupToFirstPaintListened)->Unit(benchmark::kMillisecond);

void BM_EditorFullRepaintAccessible(benchmark::State& state) {
    TemporaryDrive drive;
    platform::accessibility::ExposeWithoutBus("komalore");
    HeadlessApp app;
    app.Then([&] {
        WalkTree(atk_get_root());
        HWND editor = app.EditorWindow();
        for (auto _ : state) {
            InvalidateRect(editor, nullptr, FALSE);
            komalore_bench::PaintWaiting();
        }
        app.Key(VK_ESCAPE);
    });
    app.Run();
    platform::accessibility::Stop();
}
BENCHMARK(BM_EditorFullRepaintAccessible)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// What the display's wait costs more once GLib's context is watched (a bus found): one pass of
// prepare, a poll that finds nothing, and dispatch.
void BM_WaitPassWithGlibContext(benchmark::State& state) {
    platform::display::GlibWaitSource source;
    std::vector<pollfd> fds;
    for (auto _ : state) {
        fds.clear();
        int timeout = 0;
        source.Prepare(fds, timeout);
        ::poll(fds.data(), fds.size(), 0);
        benchmark::DoNotOptimize(source.Dispatch(fds));
    }
}
BENCHMARK(BM_WaitPassWithGlibContext)->Unit(benchmark::kMicrosecond);

}  // namespace
