// An input method's composition growing in the balloon text box, on the headless display: what
// the box costs per update while a long composition is typed, each update laid out and shown.
#include <benchmark/benchmark.h>

#include <string>

#include "res/resource.h"
#include "tests/support/headless_app.h"

namespace {

using komalore_test::HeadlessApp;
using komalore_test::TemporaryDrive;
using platform::display::Event;
using platform::display::EventType;

// Handles everything the display has queued and paints what waits, as the idle message loop.
void HandleQueued() {
    MSG msg;
    while (platform::win::NextMessage(msg, false)) DispatchMessageA(&msg);
}

// A composition of 2,000 kana typed one by one (the input method sends the whole of it each
// time, the caret at its end), then taken back.
void BM_EditCompositionGrowing(benchmark::State& state) {
    TemporaryDrive drive;
    HeadlessApp app;
    constexpr int kKana = 2000;
    app.Then([&] {
        SetFocus(app.Control(IDC_TEXT));
        HandleQueued();
        for (auto _ : state) {
            std::string text;
            for (int i = 1; i <= kKana; ++i) {
                text += "あ";
                Event e;
                e.type = EventType::Composition;
                e.text = text;
                e.compositionCursor = i;
                app.Display().Push(e);
                HandleQueued();
            }
            state.PauseTiming();
            app.Display().Push(Event{EventType::Composition});
            HandleQueued();
            state.ResumeTiming();
        }
        state.SetItemsProcessed(state.iterations() * kKana);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}
BENCHMARK(BM_EditCompositionGrowing)->Unit(benchmark::kMillisecond);

}  // namespace
