// Captures: a BitBlt into a memory bitmap is a copy of the pixels as they were at the BitBlt,
// whatever happens to its source afterwards, and GetDIBits turns a bitmap into the DIB rows
// its header asks for, however the copy is held.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "platform/gdi/gdi_internal.h"

using namespace platform;

namespace {

// A surface with a drawing context on it, as a window's client area is.
struct Screen {
    Screen(int w, int h) : surface(std::make_unique<Surface>(w, h, 0)) {
        dc = gdi::CreateSurfaceDC(nullptr, surface.get(), 0, 0, Region(RECT{0, 0, w, h}));
    }
    ~Screen() {
        if (dc) gdi::DestroyDC(dc);
    }
    void Noise(unsigned seed) {
        std::mt19937 random(seed);
        for (int y = 0; y < surface->Height(); ++y) {
            for (int x = 0; x < surface->Width(); ++x) surface->Set(x, y, random() & 0xFFFFFF);
        }
    }
    std::unique_ptr<Surface> surface;
    HDC dc = nullptr;
};

// The pixel a capture of (x, y) from `pixels` holds: black where the source has none.
Pixel Expected(const Surface& pixels, int x, int y) { return pixels.Contains(x, y) ? (pixels.At(x, y) & 0xFFFFFF) : 0; }

// DIB rows as GetDIBits must write them, from a copy of the source taken at capture time.
std::vector<BYTE> ReferenceRows(const Surface& pixels, int srcX, int srcY, int width, int height, int bits,
                                bool bottomUp) {
    const std::size_t bytesPerPixel = static_cast<std::size_t>(bits / 8);
    const std::size_t rowSize = (static_cast<std::size_t>(width) * bytesPerPixel + 3) / 4 * 4;
    std::vector<BYTE> rows(rowSize * static_cast<std::size_t>(height), 0);
    for (int scan = 0; scan < height; ++scan) {
        const int y = bottomUp ? height - 1 - scan : scan;
        for (int x = 0; x < width; ++x) {
            const Pixel p = Expected(pixels, srcX + x, srcY + y);
            BYTE* out =
                rows.data() + rowSize * static_cast<std::size_t>(scan) + bytesPerPixel * static_cast<std::size_t>(x);
            out[0] = static_cast<BYTE>(PixelBlue(p));
            out[1] = static_cast<BYTE>(PixelGreen(p));
            out[2] = static_cast<BYTE>(PixelRed(p));
        }
    }
    return rows;
}

std::vector<BYTE> Rows(HDC dc, HBITMAP bitmap, int width, int height, int bits, bool bottomUp) {
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = width;
    h.biHeight = bottomUp ? height : -height;
    h.biPlanes = 1;
    h.biBitCount = static_cast<WORD>(bits);
    h.biCompression = BI_RGB;
    const std::size_t rowSize = (static_cast<std::size_t>(width) * static_cast<std::size_t>(bits / 8) + 3) / 4 * 4;
    // Stale bytes in the buffer show any byte GetDIBits leaves unwritten.
    std::vector<BYTE> rows(rowSize * static_cast<std::size_t>(height), 0xA5);
    const int converted = GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), rows.data(),
                                    reinterpret_cast<BITMAPINFO*>(&h), DIB_RGB_COLORS);
    EXPECT_EQ(converted, height);
    EXPECT_EQ(h.biSizeImage, rowSize * static_cast<std::size_t>(height));
    return rows;
}

// A capture as the snapshot writer makes one: bitmap, memory context, BitBlt, deselect.
HBITMAP Capture(HDC source, int srcX, int srcY, int width, int height) {
    HBITMAP bitmap = CreateCompatibleBitmap(source, width, height);
    HDC memory = CreateCompatibleDC(source);
    HGDIOBJ old = SelectObject(memory, bitmap);
    EXPECT_TRUE(BitBlt(memory, 0, 0, width, height, source, srcX, srcY, SRCCOPY));
    SelectObject(memory, old);
    DeleteDC(memory);
    return bitmap;
}

}  // namespace

TEST(Capture, ConvertsEveryRowOfEveryWidthInBothOrdersAndSizes) {
    // Widths around the conversion's groups of 4 and 16 pixels, sources reaching past every edge.
    Screen screen(70, 40);
    screen.Noise(1);
    const Surface pixels = *screen.surface;
    struct Case {
        int srcX, srcY, width, height;
    };
    std::vector<Case> cases;
    for (int width = 1; width <= 37; ++width) cases.push_back({3, 2, width, 5});
    cases.push_back({0, 0, 70, 40});
    cases.push_back({-5, -3, 80, 50});  // the source inside, black around it
    cases.push_back({60, 35, 16, 9});  // past the right and bottom edges
    cases.push_back({100, 100, 8, 8});  // nothing of the source
    for (const Case& c : cases) {
        for (int bits : {24, 32}) {
            for (bool bottomUp : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.srcX << "," << c.srcY << " " << c.width << "x" << c.height << " "
                                                << bits << (bottomUp ? " bottom-up" : " top-down"));
                HBITMAP bitmap = Capture(screen.dc, c.srcX, c.srcY, c.width, c.height);
                EXPECT_EQ(Rows(screen.dc, bitmap, c.width, c.height, bits, bottomUp),
                          ReferenceRows(pixels, c.srcX, c.srcY, c.width, c.height, bits, bottomUp));
                EXPECT_TRUE(DeleteObject(bitmap));
            }
        }
    }
}

TEST(Capture, HoldsThePixelsAsTheyWereWhateverHappensToItsSourceAfterwards) {
    struct Case {
        const char* name;
        // What happens between the capture and the conversion; `screen` may go.
        std::function<void(std::unique_ptr<Screen>& screen)> after;
    };
    const std::vector<Case> cases = {
        {"nothing", [](std::unique_ptr<Screen>&) {}},
        {"the source painted over",
         [](std::unique_ptr<Screen>& screen) {
             HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
             RECT all{0, 0, 64, 48};
             FillRect(screen->dc, &all, brush);
             DeleteObject(brush);
         }},
        {"a pixel of the source set",
         [](std::unique_ptr<Screen>& screen) { SetPixel(screen->dc, 5, 5, RGB(9, 9, 9)); }},
        {"the source resized", [](std::unique_ptr<Screen>& screen) { screen->surface->Resize(10, 10, 0x123456); }},
        {"the source gone", [](std::unique_ptr<Screen>& screen) { screen.reset(); }},
        {"the source written through its pixels",
         [](std::unique_ptr<Screen>& screen) { screen->surface->Data()[0] = 0x777777; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto screen = std::make_unique<Screen>(64, 48);
        screen->Noise(2);
        const Surface before = *screen->surface;
        Screen other(4, 4);  // a context that outlives the source for the conversion
        HBITMAP bitmap = Capture(screen->dc, 0, 0, 64, 48);
        c.after(screen);
        EXPECT_EQ(Rows(other.dc, bitmap, 64, 48, 24, true), ReferenceRows(before, 0, 0, 64, 48, 24, true));
        // Drawn back onto a surface, the bitmap shows the same pixels.
        Screen shown(64, 48);
        HDC memory = CreateCompatibleDC(shown.dc);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(shown.dc, 0, 0, 64, 48, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
        EXPECT_EQ(ReferenceRows(*shown.surface, 0, 0, 64, 48, 24, true), ReferenceRows(before, 0, 0, 64, 48, 24, true));
        EXPECT_TRUE(DeleteObject(bitmap));
    }
}

TEST(Capture, ACaptureOfACaptureAndDrawingIntoACaptureKeepEachBitmapsOwnPixels) {
    Screen screen(32, 24);
    screen.Noise(3);
    const Surface original = *screen.surface;
    HBITMAP first = Capture(screen.dc, 0, 0, 32, 24);
    // A capture taken from the first bitmap, then the screen and the first bitmap both change.
    HDC firstDC = CreateCompatibleDC(screen.dc);
    HGDIOBJ old = SelectObject(firstDC, first);
    HBITMAP second = Capture(firstDC, 4, 2, 16, 8);
    SetPixel(screen.dc, 4, 2, RGB(200, 0, 0));
    SetPixel(firstDC, 0, 0, RGB(0, 200, 0));
    HBITMAP third = Capture(firstDC, 0, 0, 32, 24);
    SelectObject(firstDC, old);
    DeleteDC(firstDC);

    EXPECT_EQ(Rows(screen.dc, second, 16, 8, 24, true), ReferenceRows(original, 4, 2, 16, 8, 24, true));
    Surface firstDrawnOn = original;
    firstDrawnOn.Set(0, 0, PixelFromRgb(0, 200, 0));
    EXPECT_EQ(Rows(screen.dc, first, 32, 24, 24, true), ReferenceRows(firstDrawnOn, 0, 0, 32, 24, 24, true));
    EXPECT_EQ(Rows(screen.dc, third, 32, 24, 24, true), ReferenceRows(firstDrawnOn, 0, 0, 32, 24, 24, true));
    // The first bitmap goes before the capture taken from it is read again.
    EXPECT_TRUE(DeleteObject(first));
    EXPECT_EQ(Rows(screen.dc, third, 32, 24, 24, true), ReferenceRows(firstDrawnOn, 0, 0, 32, 24, 24, true));
    EXPECT_TRUE(DeleteObject(second));
    EXPECT_TRUE(DeleteObject(third));
}

TEST(Capture, AFreshBitmapIsBlackAndAPartialBlitKeepsTheRest) {
    Screen screen(20, 10);
    screen.Noise(4);
    HBITMAP bitmap = CreateCompatibleBitmap(screen.dc, 12, 6);
    Surface black(12, 6, 0);
    EXPECT_EQ(Rows(screen.dc, bitmap, 12, 6, 32, false), ReferenceRows(black, 0, 0, 12, 6, 32, false));
    HDC memory = CreateCompatibleDC(screen.dc);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 2, 1, 5, 3, screen.dc, 7, 4, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    Surface expected(12, 6, 0);
    for (int y = 1; y < 4; ++y) {
        for (int x = 2; x < 7; ++x) expected.Set(x, y, screen.surface->At(x + 5, y + 3));
    }
    EXPECT_EQ(Rows(screen.dc, bitmap, 12, 6, 24, true), ReferenceRows(expected, 0, 0, 12, 6, 24, true));
    EXPECT_TRUE(DeleteObject(bitmap));
}

TEST(Capture, TheHandleTheFirstSelectionReturnsPutsTheBitmapBackSoThatItCanBeDeleted) {
    Screen screen(8, 8);
    HBITMAP bitmap = CreateCompatibleBitmap(screen.dc, 4, 4);
    HDC memory = CreateCompatibleDC(screen.dc);
    HDC other = CreateCompatibleDC(screen.dc);
    // A fresh memory context draws nowhere.
    EXPECT_EQ(SetPixel(memory, 0, 0, RGB(1, 2, 3)), 0xFFFFFFFFu);
    const HGDIOBJ initial = SelectObject(memory, bitmap);
    ASSERT_NE(initial, nullptr);
    EXPECT_NE(initial, bitmap);
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);  // one context at a time
    EXPECT_FALSE(DeleteObject(bitmap));  // not while selected
    EXPECT_EQ(SetPixel(memory, 1, 1, RGB(1, 2, 3)), RGB(1, 2, 3));
    EXPECT_EQ(SelectObject(memory, initial), bitmap);
    EXPECT_EQ(SetPixel(memory, 1, 1, RGB(1, 2, 3)), 0xFFFFFFFFu);
    // The initial bitmap serves every context and outlives a DeleteObject.
    EXPECT_NE(SelectObject(other, initial), nullptr);
    EXPECT_TRUE(DeleteObject(initial));
    EXPECT_EQ(SelectObject(memory, bitmap), initial);
    EXPECT_EQ(SelectObject(memory, initial), bitmap);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_FALSE(DeleteObject(bitmap));  // gone
    EXPECT_TRUE(DeleteDC(memory));
    EXPECT_TRUE(DeleteDC(other));
}
