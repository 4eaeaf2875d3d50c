// The "保存" command whole, its capture step alone, and the floors a save is measured against:
// the durable write sequence the save itself makes, with the same bytes, and a plain write.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_pages.h"
#include "res/resource.h"

namespace {

using komalore_bench::PageKind;
using komalore_bench::PageKindAndSize;
using komalore_test::HeadlessApp;
using komalore_test::TemporaryDrive;

constexpr std::size_t kSnapshotBytes = 921654;
constexpr int kSnapshotWidth = 480;
constexpr int kSnapshotHeight = 640;

void Save(HWND editor) { SendMessageA(editor, WM_COMMAND, static_cast<WPARAM>(MAKELONG(IDC_SAVE, BN_CLICKED)), 0); }

// The drive with the page the save benchmarks capture.
void WriteTheSavedPage(const TemporaryDrive& drive) {
    komalore_bench::WritePage(drive,
                              komalore_bench::BuildPage(PageKindAndSize{"rgb24_480x640", PageKind::Rgb24, 480, 640}));
}

// The bytes a save writes: a snapshot of the page, taken once.
std::string SnapshotBytes() {
    TemporaryDrive drive;
    WriteTheSavedPage(drive);
    HeadlessApp app;
    app.Then([&] {
        Save(app.EditorWindow());
        app.Key(VK_ESCAPE);
    });
    app.Run();
    return drive.Read("img002.bmp");
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void BM_SaveSnapshot(benchmark::State& state) {
    TemporaryDrive drive;
    WriteTheSavedPage(drive);
    HeadlessApp app;
    app.Then([&] {
        HWND editor = app.EditorWindow();
        Save(editor);
        if (drive.Read("img002.bmp").size() != kSnapshotBytes) {
            state.SkipWithError("the save command wrote no snapshot");
        } else {
            for (auto _ : state) Save(editor);
        }
        komalore_bench::DispatchPending();
        app.Key(VK_ESCAPE);
    });
    app.Run();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSnapshotBytes));
}
BENCHMARK(BM_SaveSnapshot)->Unit(benchmark::kMicrosecond);

// The save's capture step as the writer makes it: a compatible bitmap and memory context, the
// frame's pixels copied in, converted to the file's 24-bit rows, the objects released.
void BM_Capture(benchmark::State& state) {
    TemporaryDrive drive;
    WriteTheSavedPage(drive);
    HeadlessApp app;
    app.Then([&] {
        HWND frame = app.Control(IDC_FRAME);
        std::vector<BYTE> file(kSnapshotBytes);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = kSnapshotWidth;
        header.biHeight = kSnapshotHeight;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = BI_RGB;
        std::memcpy(file.data() + 14, &header, sizeof header);
        int rows = 0;
        bool freed = true;
        for (auto _ : state) {
            HDC source = GetDC(frame);
            HBITMAP bitmap = CreateCompatibleBitmap(source, kSnapshotWidth, kSnapshotHeight);
            HDC memory = CreateCompatibleDC(source);
            HGDIOBJ old = SelectObject(memory, bitmap);
            BitBlt(memory, 0, 0, kSnapshotWidth, kSnapshotHeight, source, 0, 0, SRCCOPY);
            SelectObject(memory, old);
            rows = GetDIBits(source, bitmap, 0, kSnapshotHeight, file.data() + 54,
                             reinterpret_cast<BITMAPINFO*>(file.data() + 14), DIB_RGB_COLORS);
            freed = DeleteObject(bitmap) && freed;
            DeleteDC(memory);
            ReleaseDC(frame, source);
            benchmark::DoNotOptimize(file.data());
            benchmark::ClobberMemory();
        }
        if (rows != kSnapshotHeight) state.SkipWithError("the capture converted no rows");
        if (!freed) state.SkipWithError("the capture's bitmap was left behind");
        app.Key(VK_ESCAPE);
    });
    app.Run();
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSnapshotBytes));
}
BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond);

// The floor of the save: the write sequence the save makes, with the same bytes and nothing
// else. An unnamed file in the target's folder, the bytes written and brought to the disk, the
// file linked under a name of its own and renamed over the target, the folder brought to the
// disk.
void BM_DurableWriteFloor(benchmark::State& state) {
    TemporaryDrive drive;
    const std::string bytes = SnapshotBytes();
    if (bytes.size() != kSnapshotBytes) {
        state.SkipWithError("no snapshot to write");
        return;
    }
    const std::string folderPath = drive.Path().string();
    const char* const temporaryName = ".komalore-save-bench0";
    for (auto _ : state) {
        const int folder = ::open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const int fd = folder >= 0 ? ::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666) : -1;
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
        bool ok = fd >= 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0 &&
            ::linkat(AT_FDCWD, procPath, folder, temporaryName, AT_SYMLINK_FOLLOW) == 0;
        if (fd >= 0) ok = ::close(fd) == 0 && ok;
        ok = ok && ::renameat(folder, temporaryName, folder, "img002.bmp") == 0 && ::fsync(folder) == 0;
        if (folder >= 0) ::close(folder);
        if (!ok) {
            state.SkipWithError("the durable write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSnapshotBytes));
}
BENCHMARK(BM_DurableWriteFloor)->Unit(benchmark::kMicrosecond);

// A plain write of the same bytes: a new file written, brought to the disk and renamed into
// place, with no folder synchronisation.
void BM_WriteFileFloor(benchmark::State& state) {
    TemporaryDrive drive;
    const std::string bytes = SnapshotBytes();
    if (bytes.size() != kSnapshotBytes) {
        state.SkipWithError("no snapshot to write");
        return;
    }
    const std::string temporary = (drive.Path() / "img002.bmp.new").string();
    const std::string target = (drive.Path() / "img002.bmp").string();
    for (auto _ : state) {
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        if (!ok || std::rename(temporary.c_str(), target.c_str()) != 0) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kSnapshotBytes));
}
BENCHMARK(BM_WriteFileFloor)->Unit(benchmark::kMicrosecond);

}  // namespace
