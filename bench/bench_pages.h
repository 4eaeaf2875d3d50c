// Page files for the benchmarks, built in memory, and the steps the benchmarks share: letting
// the editor paint everything that waits, and reading a frame pixel back.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/windows/window_internal.h"
#include "tests/support/headless_app.h"

namespace komalore_bench {

enum class PageKind { Rgb24, Palette8, Rle8, Rle4, Masks16, Rgb32, Grey8 };

struct PageKindAndSize {
    const char* name;
    PageKind kind;
    int width;
    int height;
};

// Pages are drawn in square blocks of one colour, so that a pixel near the frame's corner has
// the same colour at every zoom the benchmarks use.
constexpr int kBlockSize = 32;

inline std::uint8_t BlockIndex(int x, int y) {
    const int bx = x / kBlockSize;
    const int by = y / kBlockSize;
    return static_cast<std::uint8_t>((bx * 7 + by * 13 + 77) & 0xFF);
}

inline bool Indexed(PageKind kind) {
    return kind == PageKind::Palette8 || kind == PageKind::Rle8 || kind == PageKind::Rle4 || kind == PageKind::Grey8;
}

inline int BitCount(PageKind kind) {
    switch (kind) {
        case PageKind::Rle4: return 4;
        case PageKind::Masks16: return 16;
        case PageKind::Rgb24: return 24;
        case PageKind::Rgb32: return 32;
        default: return 8;
    }
}

// The 5-6-5 pixel a 16-bit page stores for an index, and the colour it widens to.
inline std::uint32_t Pixel565(std::uint8_t index) {
    return static_cast<std::uint32_t>((index & 31) << 11 | ((index * 3) & 63) << 5 | ((255 - index) & 31));
}

// The colour a page of this kind shows for a palette index (or, for pages without a palette,
// for the index its block would have had).
inline platform::Pixel PageColour(PageKind kind, std::uint8_t index) {
    switch (kind) {
        case PageKind::Grey8: return platform::PixelFromRgb(index, index, index);
        case PageKind::Rgb24:
        case PageKind::Rgb32:
            return platform::PixelFromRgb(index, static_cast<std::uint8_t>(255 - index),
                                          static_cast<std::uint8_t>(index * 3));
        case PageKind::Masks16: {
            const std::uint32_t v = Pixel565(index);
            return platform::PixelFromRgb(static_cast<int>(((v >> 11) * 255 + 15) / 31),
                                          static_cast<int>((((v >> 5) & 63) * 255 + 31) / 63),
                                          static_cast<int>(((v & 31) * 255 + 15) / 31));
        }
        case PageKind::Rle4: index &= 15; [[fallthrough]];
        case PageKind::Palette8:
        case PageKind::Rle8:
            return platform::PixelFromRgb(static_cast<std::uint8_t>(255 - index), static_cast<std::uint8_t>(index * 5),
                                          index);
    }
    return 0;
}

inline void PutLe(std::string& bytes, std::size_t offset, std::uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A bottom-up RLE8 or RLE4 stream: each row is its blocks as runs, then end of line; end of
// bitmap last.
inline std::string RleStream(int width, int height, bool fourBit) {
    std::string stream;
    for (int stored = 0; stored < height; ++stored) {
        const int y = height - 1 - stored;
        for (int x = 0; x < width; x += kBlockSize) {
            const int run = std::min(kBlockSize, width - x);
            const std::uint8_t index = BlockIndex(x, y);
            stream.push_back(static_cast<char>(run));
            stream.push_back(static_cast<char>(fourBit ? (index & 15) * 17 : index));
        }
        stream.push_back(0);
        stream.push_back(0);
    }
    stream.push_back(0);
    stream.push_back(1);
    return stream;
}

// The whole BMP file of a page.
inline std::string BuildPage(const PageKindAndSize& page) {
    const bool indexed = Indexed(page.kind);
    const bool masks = page.kind == PageKind::Masks16;
    const int bitCount = BitCount(page.kind);
    const std::size_t paletteEntries = indexed ? (bitCount == 4 ? 16 : 256) : 0;
    const std::size_t offBits = 54 + paletteEntries * 4 + (masks ? 12 : 0);
    const std::size_t rowSize = (static_cast<std::size_t>(page.width) * bitCount + 31) / 32 * 4;

    std::string pixels;
    if (page.kind == PageKind::Rle8 || page.kind == PageKind::Rle4) {
        pixels = RleStream(page.width, page.height, page.kind == PageKind::Rle4);
    } else {
        pixels.assign(rowSize * static_cast<std::size_t>(page.height), '\0');
        for (int y = 0; y < page.height; ++y) {
            char* row = pixels.data() + rowSize * static_cast<std::size_t>(page.height - 1 - y);
            for (int x = 0; x < page.width; ++x) {
                const std::uint8_t index = BlockIndex(x, y);
                const platform::Pixel p = PageColour(page.kind, index);
                switch (bitCount) {
                    case 8: row[x] = static_cast<char>(index); break;
                    case 16: {
                        const std::uint32_t v = Pixel565(index);
                        row[2 * x] = static_cast<char>(v & 0xFF);
                        row[2 * x + 1] = static_cast<char>(v >> 8);
                        break;
                    }
                    default: {
                        const int bytes = bitCount / 8;
                        row[bytes * x] = static_cast<char>(platform::PixelBlue(p));
                        row[bytes * x + 1] = static_cast<char>(platform::PixelGreen(p));
                        row[bytes * x + 2] = static_cast<char>(platform::PixelRed(p));
                        break;
                    }
                }
            }
        }
    }

    std::string bytes(offBits, '\0');
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLe(bytes, 2, static_cast<std::uint32_t>(offBits + pixels.size()), 4);
    PutLe(bytes, 10, static_cast<std::uint32_t>(offBits), 4);
    PutLe(bytes, 14, 40, 4);
    PutLe(bytes, 18, static_cast<std::uint32_t>(page.width), 4);
    PutLe(bytes, 22, static_cast<std::uint32_t>(page.height), 4);
    PutLe(bytes, 26, 1, 2);
    PutLe(bytes, 28, static_cast<std::uint32_t>(bitCount), 2);
    const std::uint32_t compression = page.kind == PageKind::Rle8 ? 1 : page.kind == PageKind::Rle4 ? 2 : masks ? 3 : 0;
    PutLe(bytes, 30, compression, 4);
    PutLe(bytes, 34, static_cast<std::uint32_t>(pixels.size()), 4);
    if (masks) {
        PutLe(bytes, 54, 0xF800, 4);
        PutLe(bytes, 58, 0x07E0, 4);
        PutLe(bytes, 62, 0x001F, 4);
    }
    if (indexed) {
        PutLe(bytes, 46, static_cast<std::uint32_t>(paletteEntries), 4);
        for (std::size_t i = 0; i < paletteEntries; ++i) {
            const platform::Pixel p = PageColour(page.kind, static_cast<std::uint8_t>(i));
            const std::size_t at = 54 + 4 * i;
            bytes[at] = static_cast<char>(platform::PixelBlue(p));
            bytes[at + 1] = static_cast<char>(platform::PixelGreen(p));
            bytes[at + 2] = static_cast<char>(platform::PixelRed(p));
        }
    }
    bytes += pixels;
    return bytes;
}

// Paints every window that waits for a paint, as the message loop does when it is idle; stops at
// the first message that is not a paint.
inline void PaintWaiting() {
    MSG msg;
    while (platform::win::NextMessage(msg, false)) {
        if (msg.message != WM_PAINT) break;
        DispatchMessageA(&msg);
    }
}

// Dispatches every message that waits, the paints among them, as the message loop does when
// the program is idle.
inline void DispatchPending() {
    MSG msg;
    while (platform::win::NextMessage(msg, false)) DispatchMessageA(&msg);
}

// Writes a page into the drive and waits until it reached the disk, so that no write-back of it
// runs while it is being timed.
inline void WritePage(const komalore_test::TemporaryDrive& drive, const std::string& bytes) {
    drive.Write("img001.BMP", bytes);
    const int fd = ::open((drive.Path() / "img001.BMP").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

inline platform::Pixel FramePixel(HWND frame, int x, int y) {
    return komalore_test::HeadlessApp::PixelAt(frame, x, y) & 0xFFFFFF;
}

}  // namespace komalore_bench
