// The editor's full paint pass over pages of every kind and several sizes, and beside it where
// its time goes: the draw step alone, and the floors every paint has, reading the page file
// whole into a fresh buffer and into one reused from read to read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "bench/bench_pages.h"
#include "res/resource.h"

namespace {

using komalore_bench::PageKind;
using komalore_bench::PageKindAndSize;
using komalore_test::HeadlessApp;
using komalore_test::TemporaryDrive;

constexpr PageKindAndSize kPages[] = {
    {"rgb24_480x640", PageKind::Rgb24, 480, 640},     {"pal8_480x640", PageKind::Palette8, 480, 640},
    {"rle8_480x640", PageKind::Rle8, 480, 640},       {"rle4_480x640", PageKind::Rle4, 480, 640},
    {"bf16_480x640", PageKind::Masks16, 480, 640},    {"rgb32_480x640", PageKind::Rgb32, 480, 640},
    {"rgb24_2480x3508", PageKind::Rgb24, 2480, 3508}, {"grey8_7016x9921", PageKind::Grey8, 7016, 9921},
};

struct Zoom {
    const char* name;
    double factor;
};

constexpr Zoom kZooms[] = {{"zoom1.0", 1.0}, {"zoom1.1", 1.1}, {"zoom0.5", 0.5}};

// Each page is built once; every benchmark run writes it into a drive of its own.
const std::string& PageBytes(const PageKindAndSize& page) {
    static std::map<std::string, std::string> built;
    auto it = built.find(page.name);
    if (it == built.end()) it = built.emplace(page.name, komalore_bench::BuildPage(page)).first;
    return it->second;
}

std::int64_t PageFileBytes(const PageKindAndSize& page) { return static_cast<std::int64_t>(PageBytes(page).size()); }

// Near the frame's corner every zoom shows the page's first block.
bool FrameShowsThePage(HWND frame, const PageKindAndSize& page) {
    return komalore_bench::FramePixel(frame, 10, 10) ==
        komalore_bench::PageColour(page.kind, komalore_bench::BlockIndex(0, 0));
}

void SetZoom(CLetteringDlg* editor, double factor) {
    editor->m_dZoomX = factor;
    editor->m_dZoomY = factor;
}

// Times whole-editor repaints, once the frame is seen to show the page.
void TimeRepaints(benchmark::State& state, HWND editor, HWND frame, const PageKindAndSize& page) {
    if (!FrameShowsThePage(frame, page)) {
        state.SkipWithError("the paint pass did not draw the page");
        return;
    }
    for (auto _ : state) {
        InvalidateRect(editor, nullptr, FALSE);
        komalore_bench::DispatchPending();
    }
}

// The whole paint pass of the editor: page file opened and read, page drawn, dialog painted.
void BM_PaintPage(benchmark::State& state, const PageKindAndSize& page, const Zoom& zoom) {
    TemporaryDrive drive;
    komalore_bench::WritePage(drive, PageBytes(page));
    HeadlessApp app;
    app.Then([&] {
        HWND editor = app.EditorWindow();
        SetZoom(app.Editor(), zoom.factor);
        InvalidateRect(editor, nullptr, FALSE);
        komalore_bench::DispatchPending();
        TimeRepaints(state, editor, app.Control(IDC_FRAME), page);
        app.Key(VK_ESCAPE);
    });
    app.Run();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PageFileBytes(page));
}

// The draw step alone: the page read once, then drawn into the frame again and again with the
// DrawDib call the page view makes.
void BM_DrawPage(benchmark::State& state, const PageKindAndSize& page, const Zoom& zoom) {
    TemporaryDrive drive;
    komalore_bench::WritePage(drive, PageBytes(page));
    HeadlessApp app;
    app.Then([&] {
        CLetteringDlg* editor = app.Editor();
        HWND frame = app.Control(IDC_FRAME);
        std::unique_ptr<PageImage> image;
        {
            CFile file("C:\\img001.BMP", CFile::modeRead | CFile::shareDenyNone);
            image = editor->LoadPageImage(file);
        }
        BYTE* bits = image ? image->Bits(editor->m_pageHeader.bfOffBits) : nullptr;
        if (!bits) {
            state.SkipWithError("the page did not load");
        } else {
            const LONG width = *image->Width();
            const LONG height = *image->Height();
            const int dxDst = static_cast<int>(width * zoom.factor);
            const int dyDst = static_cast<int>(height * zoom.factor);
            for (auto _ : state) {
                HDC dc = GetDC(frame);
                DrawDibDraw(editor->m_hDrawDib, dc, 0, 0, dxDst, dyDst, image->Header(), bits, 0, 0, width, height,
                            DDF_BACKGROUNDPAL);
                ReleaseDC(frame, dc);
            }
            if (!FrameShowsThePage(frame, page)) state.SkipWithError("the draw step did not draw the page");
        }
        app.Key(VK_ESCAPE);
    });
    app.Run();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PageFileBytes(page));
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Opens the page file and reads it whole into `buffer`; false when that fails.
bool ReadWhole(const std::string& path, char* buffer, std::size_t size) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t total = 0;
    while (buffer && total < size) {
        const ssize_t n = ::read(fd, buffer + total, size - total);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return total == size;
}

// Opening the page file and reading it whole: into a fresh buffer each time, what any paint must
// do that takes its memory from the system (BM_ReadFileFloor), or into one buffer kept from read
// to read, the floor of a paint whose memory is already there (BM_ReadFileFloorReused).
void ReadFloor(benchmark::State& state, const PageKindAndSize& page, bool reuseBuffer) {
    TemporaryDrive drive;
    komalore_bench::WritePage(drive, PageBytes(page));
    const std::string path = (drive.Path() / "img001.BMP").string();
    const auto size = static_cast<std::size_t>(PageFileBytes(page));
    std::unique_ptr<char, FreeDeleter> kept(reuseBuffer ? static_cast<char*>(std::malloc(size)) : nullptr);
    if (reuseBuffer && !ReadWhole(path, kept.get(), size)) state.SkipWithError("cannot read the page");
    for (auto _ : state) {
        std::unique_ptr<char, FreeDeleter> fresh(reuseBuffer ? nullptr : static_cast<char*>(std::malloc(size)));
        char* buffer = reuseBuffer ? kept.get() : fresh.get();
        if (!ReadWhole(path, buffer, size)) {
            state.SkipWithError("cannot read the page");
            break;
        }
        benchmark::DoNotOptimize(buffer);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * PageFileBytes(page));
}

// The resident memory of the process now and at its peak since the peak was last reset, in
// bytes; the peak is reset by writing 5 to clear_refs.
struct Resident {
    std::int64_t now = 0;
    std::int64_t peak = 0;
};

Resident ReadResident() {
    Resident r;
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        std::int64_t kilobytes = 0;
        if (key == "VmRSS:" && status >> kilobytes) r.now = kilobytes * 1024;
        else if (key == "VmHWM:" && status >> kilobytes) r.peak = kilobytes * 1024;
    }
    return r;
}

void ResetResidentPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A page file whose length claims 3.9 GB while its picture, 480 x 640 at 24 bits, takes 0.9 MB
// and the rest is a hole: the first paint after the editor starts, and each repaint after it.
// Its label gives the first paint's milliseconds and the memory it added at its peak.
void BM_PaintSparsePage(benchmark::State& state) {
    const PageKindAndSize page{"rgb24_480x640", PageKind::Rgb24, 480, 640};
    TemporaryDrive drive;
    komalore_bench::WritePage(drive, PageBytes(page));
    std::error_code error;
    std::filesystem::resize_file(drive.Path() / "img001.BMP", 3'900'000'000ull, error);
    if (error) {
        state.SkipWithError("no sparse file here");
        return;
    }
    HeadlessApp app;
    app.Then([&] {
        HWND editor = app.EditorWindow();
        // The start painted the page once; the first paint is measured on a fresh pass after the
        // kept memory went back, as a paint after the editor lay idle.
        platform::ReleaseKeptMemory();
        ResetResidentPeak();
        const Resident before = ReadResident();
        const auto start = std::chrono::steady_clock::now();
        InvalidateRect(editor, nullptr, FALSE);
        komalore_bench::DispatchPending();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const Resident after = ReadResident();
        // A label, not counters: the CSV report takes counters only when every case has them. No
        // comma in it, which would split its CSV field.
        char label[96];
        std::snprintf(label, sizeof label, "first paint %.2f ms; extra peak %.1f MB",
                      std::chrono::duration<double, std::milli>(elapsed).count(),
                      static_cast<double>(after.peak - before.now) / (1024.0 * 1024.0));
        state.SetLabel(label);
        TimeRepaints(state, editor, app.Control(IDC_FRAME), page);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

const bool kRegistered = [] {
    for (const PageKindAndSize& page : kPages) {
        for (const Zoom& zoom : kZooms) {
            benchmark::RegisterBenchmark((std::string("BM_PaintPage/") + page.name + "/" + zoom.name).c_str(),
                                         [&page, &zoom](benchmark::State& state) { BM_PaintPage(state, page, zoom); })
                ->Unit(benchmark::kMicrosecond);
        }
        for (const Zoom& zoom : kZooms) {
            benchmark::RegisterBenchmark((std::string("BM_DrawPage/") + page.name + "/" + zoom.name).c_str(),
                                         [&page, &zoom](benchmark::State& state) { BM_DrawPage(state, page, zoom); })
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark((std::string("BM_ReadFileFloor/") + page.name).c_str(),
                                     [&page](benchmark::State& state) { ReadFloor(state, page, false); })
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("BM_ReadFileFloorReused/") + page.name).c_str(),
                                     [&page](benchmark::State& state) { ReadFloor(state, page, true); })
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_PaintSparsePage/rgb24_480x640_in_3.9GB", BM_PaintSparsePage)
        ->Unit(benchmark::kMicrosecond);
    return true;
}();

}  // namespace
