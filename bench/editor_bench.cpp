// Start-up and repaint of the editor on the headless display.
#include <benchmark/benchmark.h>

#include "bench/bench_pages.h"
#include "tests/support/headless_app.h"

namespace {

using komalore_test::HeadlessApp;
using komalore_test::TemporaryDrive;

// The application and editor created, the first full paint done, then ended: in a process that
// has run it before (libraries loaded, fonts and caches warm) and on the headless display, so
// without the display server, the dynamic linking or the input method a user's start has. The
// start a user sees is measured from outside on a real X server: bench/desktop_bench.sh.
void BM_HeadlessStartupToFirstPaint(benchmark::State& state) {
    TemporaryDrive drive;
    for (auto _ : state) {
        HeadlessApp app;
        app.Then([&] { app.Key(VK_ESCAPE); });
        app.Run();
    }
}
BENCHMARK(BM_HeadlessStartupToFirstPaint)->Unit(benchmark::kMillisecond);

// A whole-window invalidate and its paint, with no page on the drive.
void BM_EditorFullRepaint(benchmark::State& state) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        HWND editor = app.EditorWindow();
        for (auto _ : state) {
            InvalidateRect(editor, nullptr, FALSE);
            komalore_bench::PaintWaiting();
        }
        app.Key(VK_ESCAPE);
    });
    app.Run();
}
BENCHMARK(BM_EditorFullRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace
