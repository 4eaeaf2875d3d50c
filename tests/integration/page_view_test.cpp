// The page view and the page reader: what reaches the frame on each paint, which file is read,
// the zoom arithmetic, and how a missing, short or foreign page file is met.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/bmp_builder.h"
#include "tests/support/page_files.h"
#include "tests/support/page_test_support.h"

using namespace komalore_test;

namespace {

// Integration tests that drive a headless editor through queued steps and read back its pixels and
// fields. Each test writes page files into a temporary drive and queues closures with app.Then;
// app.Run executes them in order. A step usually asks for a repaint, so whatever that paint drew
// can only be checked in a later step. The frame is often filled with kCanvas first, so any pixel
// still of that colour was not drawn. The last step presses Escape, and usually sets a flag that
// is checked after app.Run, so the test fails if the queue stopped early.
constexpr platform::Pixel kRed = platform::PixelFromRgb(220, 30, 40);
constexpr platform::Pixel kGreen = platform::PixelFromRgb(20, 200, 60);
constexpr platform::Pixel kBlue = platform::PixelFromRgb(30, 40, 210);

// Copies the editor's m_pageHeader byte for byte, as many bytes as a BITMAPFILEHEADER holds, so a
// test can compare it with the start of the page file.
std::string HeaderBytes(const CLetteringDlg& dlg) {
    std::string bytes(sizeof(BITMAPFILEHEADER), '\0');
    std::memcpy(bytes.data(), &dlg.m_pageHeader, bytes.size());
    return bytes;
}

}  // namespace

TEST(PageReader, FailuresAndOddHeaders) {
    const std::string page = SolidBmp24(40, 30, kGreen);
    std::string wrongSize = page;
    // Offset 2 holds bfSize. The "wrong bfSize" case still expects a drawn page, so the reader
    // must not depend on this field.
    PutLe(wrongSize, 2, 12345678, 4);
    std::string notBitmap = page;
    // Turns the signature into "BA", the one case that must raise the "NOT BITMAP" box.
    notBitmap[1] = 'A';
    std::string offBitsPastEnd = page;
    // Offset 10 holds bfOffBits. Pointing it 100 bytes past the end leaves no pixels to read, so
    // nothing may be drawn.
    PutLe(offBitsPastEnd, 10, static_cast<std::uint32_t>(page.size() + 100), 4);
    struct Case {
        const char* name;
        std::string bytes;
        bool notBitmapBox;
        bool drawn;
    };
    // notBitmapBox expects the box; drawn expects green inside the frame. The cut cases stop
    // before the 14-byte file header ends ("ten bytes", "empty file"), exactly at its end ("header
    // only"), or inside the 40-byte info header (30 bytes).
    const std::vector<Case> cases = {
        {"ten bytes", std::string("BM\x10\0\0\0\0\0\0\0", 10), false, false},
        {"empty file", "", false, false},
        {"starts with BA", notBitmap, true, false},
        {"wrong bfSize", wrongSize, false, true},
        {"header only", page.substr(0, 14), false, false},
        {"info header cut short", page.substr(0, 30), false, false},
        {"pixels past the end", offBitsPastEnd, false, false},
        {"valid", page, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh drive and app for each case, so no page, zoom or open box carries over from the
        // case before.
        TemporaryDrive drive;
        HeadlessApp app;
        int boxesWhileOpen = -1;
        int boxesAfterRepaintWhileOpen = -1;
        bool finished = false;
        app.Then([&] {
            // The canvas fill comes before the write and the repaint, so a frame that nothing drew
            // stays kCanvas.
            FillClient(app.Control(IDC_FRAME), kCanvas);
            drive.Write("img001.BMP", c.bytes);
            Repaint(app);
        });
        if (c.notBitmapBox) {
            app.Then([&] {
                boxesWhileOpen = CountTopLevel("komalore");
                HWND box = HeadlessApp::FindTopLevel("komalore");
                ASSERT_NE(box, nullptr);
                // The box's message text is read from its item 0xFFFF; the box must also carry an
                // item with id 20.
                EXPECT_EQ(HeadlessApp::Text(GetDlgItem(box, 0xFFFF)), "NOT BITMAP");
                EXPECT_NE(GetDlgItem(box, 20), nullptr);
                // The box must be owned by the editor window and not float free of it.
                EXPECT_EQ(GetWindow(box, GW_OWNER), app.EditorWindow());
                // Repaints of the editor arrive while the box is open.
                Repaint(app);
                // Forces a second paint of the frame while the box is still open. The count taken
                // in the next step proves that this paint did not stack a second box.
                InvalidateRect(app.Control(IDC_FRAME), nullptr, TRUE);
            });
            app.Then([&] {
                boxesAfterRepaintWhileOpen = CountTopLevel("komalore");
                app.Key(VK_RETURN);
            });
            // The repaint asked for while the box was open may raise it once more after it closed.
            app.Then([&] {
                // This second Return is conditional, so the case passes whether or not the delayed
                // repaint raised the box again.
                if (HeadlessApp::FindTopLevel("komalore")) app.Key(VK_RETURN);
            });
        }
        app.Then([&] {
            EXPECT_EQ(CountTopLevel("komalore"), 0);
            // The point (20,15) lies inside the 40x30 page at zoom 1, so it is green only if the
            // page was drawn.
            const platform::Pixel inside = Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 20, 15));
            if (c.drawn) {
                EXPECT_EQ(inside, kGreen);
            } else if (c.notBitmapBox) {
                // The closed box uncovered part of the editor, which was erased; no page came.
                EXPECT_NE(inside, kGreen);
            } else {
                EXPECT_EQ(inside, kCanvas);
            }
            // The header holds what the most recent read took from the file's start.
            const std::string header = HeaderBytes(*app.Editor());
            // At most 14 bytes are compared. For the empty file the prefix is empty; for "ten
            // bytes" only its 10 bytes are compared, since a short read fills no more than that.
            const std::size_t read = std::min<std::size_t>(c.bytes.size(), 14);
            EXPECT_EQ(header.substr(0, read), c.bytes.substr(0, read));
            finished = true;
            app.Key(VK_ESCAPE);
        });
        app.Run();
        EXPECT_TRUE(finished);
        if (c.notBitmapBox) {
            // Exactly one box, both when it was first raised and after the repaints asked for
            // while it was open.
            EXPECT_EQ(boxesWhileOpen, 1);
            EXPECT_EQ(boxesAfterRepaintWhileOpen, 1);
        }
    }
}

TEST(PageView, ThePagesPixelsReachTheFrame) {
    TemporaryDrive drive;
    HeadlessApp app;
    // Four quadrants and a gradient row, so that a flipped or shifted page shows.
    auto colour = [](int x, int y) -> platform::Pixel {
        // The gradient row gives (5,100) a red of 5 and (300,100) a red of 44, so a horizontal
        // shift within the row also shows.
        if (y == 100) return platform::PixelFromRgb(x % 256, 128, 255 - x % 256);
        if (y < 320) return x < 240 ? kRed : kGreen;
        return x < 240 ? kBlue : kWhite;
    };
    drive.Write("img001.BMP", Bmp24(480, 640, colour));
    app.Then([&] { Repaint(app); });
    app.Then([&] {
        HWND frame = app.Control(IDC_FRAME);
        for (auto [x, y] : std::vector<std::pair<int, int>>{{10, 10},
                                                            {239, 319},
                                                            {240, 10},
                                                            {470, 319},
                                                            {10, 320},
                                                            {239, 630},
                                                            {240, 320},
                                                            {470, 630},
                                                            {5, 100},
                                                            {300, 100}}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(Rgb(HeadlessApp::PixelAt(frame, x, y)), colour(x, y));
        }
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(PageView, TemporaryViewSwitchesBetweenTheTwoPageFiles) {
    TemporaryDrive drive;
    HeadlessApp app;
    drive.Write("img001.BMP", SolidBmp24(480, 640, kRed));
    drive.Write("tmpimg001.BMP", SolidBmp24(480, 640, kGreen));
    // A third file with a similar name is painted blue. Blue never appears in the expected
    // sequence, so the temporary view must read tmpimg001.BMP and nothing else.
    drive.Write("tempimg001.bmp", SolidBmp24(480, 640, kBlue));
    std::vector<platform::Pixel> shown;
    std::vector<BOOL> flags;
    // Records the colour at (100,100) and the temp-view flag before each click, so the two vectors
    // line up step by step.
    auto look = [&] {
        shown.push_back(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 100, 100)));
        flags.push_back(app.Editor()->m_bTempView);
    };
    app.Then([&] {
        look();
        app.ClickCenter(app.Control(IDC_TEMP_VIEW));
    });
    app.Then([&] {
        look();
        app.ClickCenter(app.Control(IDC_TEMP_VIEW));
    });
    app.Then([&] {
        look();
        app.Key(VK_ESCAPE);
    });
    app.Run();
    // Red, green, red: each click toggles between img001.BMP and tmpimg001.BMP, and the flag
    // follows.
    EXPECT_EQ(shown, (std::vector<platform::Pixel>{kRed, kGreen, kRed}));
    EXPECT_EQ(flags, (std::vector<BOOL>{FALSE, TRUE, FALSE}));
}

TEST(PageView, ZoomStepsAndTruncatedSizes) {
    struct Case {
        int zoomIns;
        int zoomOuts;
        int pageWidth, pageHeight;
        int drawnWidth, drawnHeight;  // what the truncated products must come to
    };
    // Each zoom step moves the factor by 0.1. Ten zoom-outs leave a factor so close to zero that
    // both products truncate to 0. Eleven leave about -0.0999…, so 480 times it is about -47.99,
    // truncated toward zero to -47, and 640 gives -63.
    const std::vector<Case> cases = {
        {0, 0, 480, 640, 480, 640},
        {1, 0, 480, 640, 528, 704},
        {0, 1, 480, 640, 432, 576},
        {0, 10, 480, 640, 0, 0},
        {0, 11, 480, 640, -47, -63},
        {10, 0, 200, 300, 400, 600},
        {11, 0, 200, 300, 420, 630},
        // 27.5 x 16.5 and 22.5 x 13.5: truncated, never rounded.
        {1, 0, 25, 15, 27, 16},
        {0, 1, 25, 15, 22, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.zoomIns << " out " << c.zoomOuts << " page " << c.pageWidth << "x"
                                        << c.pageHeight);
        double expectedZoom = 1.0;
        // The factor is built by repeated addition and subtraction, not by 1.0 + 0.1*n. The exact
        // equality checked at 220 needs the editor's stepped value to match these rounding errors
        // bit for bit.
        for (int i = 0; i < c.zoomIns; ++i) expectedZoom += 0.1;
        for (int i = 0; i < c.zoomOuts; ++i) expectedZoom -= 0.1;
        // Checks that the table agrees with this arithmetic before any window is opened, so a
        // wrong row fails here and not as a pixel mismatch.
        ASSERT_EQ(static_cast<int>(c.pageWidth * expectedZoom), c.drawnWidth);
        ASSERT_EQ(static_cast<int>(c.pageHeight * expectedZoom), c.drawnHeight);

        TemporaryDrive drive;
        HeadlessApp app;
        bool checked = false;
        app.Then([&] {
            drive.Write("img001.BMP", SolidBmp24(c.pageWidth, c.pageHeight, kRed));
            FillClient(app.Control(IDC_FRAME), kCanvas);
            // Zoom commands are sent before the repaint, so a single paint shows the final factor.
            for (int i = 0; i < c.zoomIns; ++i) SendCommand(app, IDC_ZOOM_IN);
            for (int i = 0; i < c.zoomOuts; ++i) SendCommand(app, IDC_ZOOM_OUT);
            Repaint(app);
        });
        app.Then([&] {
            EXPECT_EQ(app.Editor()->m_dZoomX, expectedZoom);
            EXPECT_EQ(app.Editor()->m_dZoomY, expectedZoom);
            HWND frame = app.Control(IDC_FRAME);
            const SIZE frameSize = ClientSize(frame);
            auto at = [&](int x, int y) { return Rgb(HeadlessApp::PixelAt(frame, x, y)); };
            // Inside the frame's border only.
            auto inside = [&](int x, int y) {
                // The frame's outermost pixel ring is its border, which the page never covers.
                return x >= 1 && y >= 1 && x < frameSize.cx - 1 && y < frameSize.cy - 1;
            };
            // With both sizes above 1 there is a drawn rectangle to probe. Zero or negative sizes
            // take the else branch.
            if (c.drawnWidth > 1 && c.drawnHeight > 1) {
                // Clamps the last drawn pixel to the frame interior. At 704 pixels tall, for
                // example, the page runs past the frame, so the check falls on the frame's last
                // inside row instead.
                const int lastX = std::min(c.drawnWidth - 1, static_cast<int>(frameSize.cx) - 2);
                const int lastY = std::min(c.drawnHeight - 1, static_cast<int>(frameSize.cy) - 2);
                EXPECT_EQ(at(1, 1), kRed);
                EXPECT_EQ(at(lastX, lastY), kRed);
                // The pixel just past the drawn width must be canvas, which catches a size rounded
                // up instead of truncated. It is checked only where it still lies inside the
                // frame.
                if (inside(c.drawnWidth, 1)) {
                    EXPECT_EQ(at(c.drawnWidth, 1), kCanvas);
                }
                if (inside(1, c.drawnHeight)) {
                    EXPECT_EQ(at(1, c.drawnHeight), kCanvas);
                }
                if (inside(c.drawnWidth, c.drawnHeight)) {
                    EXPECT_EQ(at(c.drawnWidth, c.drawnHeight), kCanvas);
                }
            } else {
                // An empty or inverted destination draws nothing.
                EXPECT_EQ(FindDarkPixels(frame).count, 0);
                for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {50, 50}, {400, 600}})
                    EXPECT_EQ(at(x, y), kCanvas);
            }
            checked = true;
            app.Key(VK_ESCAPE);
        });
        app.Run();
        EXPECT_TRUE(checked);
    }
}

TEST(PageView, AMissingPageLeavesTheFrameAsItWasAndTheButtonsWork) {
    TemporaryDrive drive;
    HeadlessApp app;
    bool checked = false;
    app.Then([&] {
        FillClient(app.Control(IDC_FRAME), kCanvas);
        Repaint(app);
    });
    app.Then([&] {
        EXPECT_EQ(CountTopLevel("komalore"), 0);
        // With no page file the paint leaves the canvas fill alone and raises no box.
        EXPECT_EQ(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 100, 100)), kCanvas);
        // The editor's pending update region is empty, so a failed read does not leave the window
        // asking to be painted again.
        EXPECT_TRUE(platform::win::Find(app.EditorWindow())->update.IsEmpty());
        app.ClickCenter(app.Control(IDC_TEMP_VIEW));
        app.ClickCenter(app.Control(IDC_BALLOON));
        app.ClickCenter(app.Control(IDC_SAVE));
    });
    app.Then([&] {
        EXPECT_EQ(CountTopLevel("komalore"), 0);
        EXPECT_EQ(app.Editor()->m_bTempView, TRUE);
        EXPECT_EQ(app.Editor()->m_bBalloon, 1);
        // 921654 = 54 + 480 × 640 × 3. A 24-bit row of 480 pixels is 1440 bytes, already a
        // multiple of 4, so no padding is added. Saving still writes a full 480x640 page with no
        // page read.
        EXPECT_EQ(drive.Read("img002.bmp").size(), 921654u);
        EXPECT_EQ(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 100, 100)), kCanvas);
        checked = true;
        app.Key(VK_ESCAPE);
    });
    app.Run();
    EXPECT_TRUE(checked);
}

TEST(PageView, APageChangedOnDiskShowsAtTheNextRepaint) {
    TemporaryDrive drive;
    HeadlessApp app;
    drive.Write("img001.BMP", SolidBmp24(480, 640, kRed));
    std::vector<platform::Pixel> shown;
    app.Then([&] {
        // The first sample is taken after the paint that app.Run does before the first step, so it
        // shows the red page.
        shown.push_back(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 200, 200)));
        // Rewriting the file alone asks for no paint.
        drive.Write("img001.BMP", SolidBmp24(480, 640, kBlue));
    });
    app.Then([&] {
        // Nothing asked for a repaint yet: the old page still shows.
        shown.push_back(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 200, 200)));
        Repaint(app);
    });
    app.Then([&] {
        shown.push_back(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 200, 200)));
        app.Key(VK_ESCAPE);
    });
    app.Run();
    EXPECT_EQ(shown, (std::vector<platform::Pixel>{kRed, kRed, kBlue}));
}

TEST(PageView, APageLargerThanTheFrameIsCutAtItsEdge) {
    TemporaryDrive drive;
    HeadlessApp app;
    std::vector<platform::Pixel> before;
    std::vector<platform::Pixel> after;
    // Collects every pixel of the editor's client area that lies outside the frame. The frame's
    // screen rectangle is first converted into editor client coordinates.
    auto outsideFrame = [&] {
        HWND editor = app.EditorWindow();
        RECT frame{};
        GetWindowRect(app.Control(IDC_FRAME), &frame);
        POINT topLeft{frame.left, frame.top};
        POINT bottomRight{frame.right, frame.bottom};
        ScreenToClient(editor, &topLeft);
        ScreenToClient(editor, &bottomRight);
        const SIZE size = ClientSize(editor);
        std::vector<platform::Pixel> pixels;
        for (int y = 0; y < size.cy; ++y) {
            for (int x = 0; x < size.cx; ++x) {
                if (x >= topLeft.x && x < bottomRight.x && y >= topLeft.y && y < bottomRight.y) continue;
                pixels.push_back(Rgb(HeadlessApp::PixelAt(editor, x, y)));
            }
        }
        return pixels;
    };
    app.Then([&] {
        before = outsideFrame();
        // A 900x1000 page is larger than the frame in both directions at zoom 1.
        drive.Write("img001.BMP", SolidBmp24(900, 1000, kGreen));
        Repaint(app);
    });
    app.Then([&] {
        after = outsideFrame();
        const SIZE frameSize = ClientSize(app.Control(IDC_FRAME));
        // The frame's last interior pixel is green, so the page reaches the frame's far edges.
        EXPECT_EQ(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), frameSize.cx - 2, frameSize.cy - 2)), kGreen);
        app.Key(VK_ESCAPE);
    });
    app.Run();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(before.size(), after.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) changed += before[i] != after[i];
    // Not one pixel outside the frame changed, so the oversized page is clipped to the frame.
    EXPECT_EQ(changed, 0u);
}

namespace {

// What the frame shows inside its border, row by row.
std::vector<platform::Pixel> FrameInterior(HWND frame) {
    const SIZE size = ClientSize(frame);
    std::vector<platform::Pixel> pixels;
    for (int y = 1; y < size.cy - 1; ++y)
        for (int x = 1; x < size.cx - 1; ++x) pixels.push_back(Rgb(HeadlessApp::PixelAt(frame, x, y)));
    return pixels;
}

// A picture of few colours, for the palette pages: 8 x 8 blocks and a diagonal.
std::uint8_t PaletteIndexAt(int x, int y) {
    // For example, (9,17) gives 9/8*5 + 17/8*11 = 5 + 22 = 27. The %200 keeps the blocks below
    // 200, so the diagonal's 255 never matches a block.
    return static_cast<std::uint8_t>(x == y ? 255 : (x / 8 * 5 + y / 8 * 11) % 200);
}
// Red equals the index, so all 256 palette entries differ and a wrong index shows as a wrong
// colour.
platform::Pixel PaletteColour(int index) { return platform::PixelFromRgb(index, 255 - index, (index * 7) & 0xFF); }

// A 24-bit picture of many colours: quadrants, a gradient and a few odd pixels, so that a flipped,
// shifted or swapped page shows.
platform::Pixel ManyColoursAt(int x, int y) {
    // A single pixel of its own: its neighbour rule would give (15,6,40). A swapped or shifted
    // pixel near the corner changes what shows there.
    if (x == 3 && y == 2) return platform::PixelFromRgb(1, 2, 3);
    return platform::PixelFromRgb((x * 5) & 0xFF, (y * 3) & 0xFF, x < 60 ? (y < 40 ? 40 : 200) : 120);
}

dibtest::DibRecipe Palette8Recipe(int width, int height, std::uint32_t headerSize) {
    dibtest::DibRecipe recipe;
    recipe.headerSize = headerSize;
    recipe.width = width;
    recipe.height = height;
    recipe.bitCount = 8;
    for (int i = 0; i < 256; ++i) recipe.palette.push_back(PaletteColour(i));
    // Each 8-bit row is padded to a multiple of 4 bytes, so a width of 57 stores 60 bytes per row.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + 3) / 4 * 4;
    recipe.bits.assign(rowBytes * static_cast<std::size_t>(height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            recipe.bits[rowBytes * static_cast<std::size_t>(height - 1 - y) + x] = PaletteIndexAt(x, y);
    return recipe;
}

// The same 24-bit picture with a 12-byte core header: its rows are laid out alike.
std::string Core24(const std::string& bottomUp24) {
    dibtest::DibRecipe recipe;
    recipe.headerSize = 12;
    // Width and height sit at offsets 18 and 22 of the 40-byte header.
    recipe.width = static_cast<std::int32_t>(GetLe(bottomUp24, 18, 4));
    recipe.height = static_cast<std::int32_t>(GetLe(bottomUp24, 22, 4));
    recipe.bitCount = 24;
    // The pixels are taken from byte 54 (14 + 40), so the source must carry no palette or gap. A
    // 24-bit row's padding does not depend on the header, so the bytes carry over unchanged.
    recipe.bits.assign(bottomUp24.begin() + 54, bottomUp24.end());
    return BmpFile(recipe);
}

}  // namespace

// Pages stored top row first and pages with the oldest, 12-byte header show in the frame exactly
// as their bottom-up twins with a 40-byte header do, at every zoom.
TEST(PageView, TopDownAndCoreHeaderPagesShowAsTheirTwins) {
    const std::string rgb = Bmp24(123, 77, ManyColoursAt);
    const std::string palette = BmpFile(Palette8Recipe(57, 91, 40));
    const std::string fullPage = Bmp24(480, 640, ManyColoursAt);
    struct Twins {
        const char* name;
        std::string reference;
        std::string twin;
    };
    const std::vector<Twins> pairs = {
        {"24-bit top-down", rgb, TopDownTwin(rgb)},
        {"24-bit core header", rgb, Core24(rgb)},
        {"8-bit top-down", palette, TopDownTwin(palette)},
        {"8-bit core header", palette, BmpFile(Palette8Recipe(57, 91, 12))},
        {"full page top-down", fullPage, TopDownTwin(fullPage)},
    };
    const double zooms[] = {1.0, 1.1, 0.5, 1.3, 2.0};
    TemporaryDrive drive;
    HeadlessApp app;
    int compared = 0;
    for (const Twins& pair : pairs) {
        for (const double zoom : zooms) {
            // Shared by the reference step and the twin step of one pair and zoom. It outlives
            // this loop iteration, which ends before the queue runs.
            auto shows = std::make_shared<std::vector<platform::Pixel>>();
            // The reference is queued before its twin, so the twin's step always finds the
            // reference's pixels already stored.
            for (const std::string* file : {&pair.reference, &pair.twin}) {
                // file and zoom are captured by value, since the loop variables are gone when the
                // queue runs. pairs, app and drive live until app.Run returns, so references to
                // them stay valid.
                app.Then([&app, &drive, file, zoom] {
                    app.Editor()->m_dZoomX = zoom;
                    app.Editor()->m_dZoomY = zoom;
                    FillClient(app.Control(IDC_FRAME), kCanvas);
                    drive.Write("img001.BMP", *file);
                    Repaint(app);
                });
                app.Then([&app, &compared, &pair, file, zoom, shows] {
                    SCOPED_TRACE(testing::Message() << pair.name << " at zoom " << zoom);
                    const auto pixels = FrameInterior(app.Control(IDC_FRAME));
                    if (file == &pair.reference) {
                        *shows = pixels;
                        // The reference itself reached the frame.
                        EXPECT_NE(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 2, 2)), kCanvas);
                    } else {
                        ASSERT_EQ(pixels.size(), shows->size());
                        std::size_t differing = 0;
                        for (std::size_t i = 0; i < pixels.size(); ++i) differing += pixels[i] != (*shows)[i];
                        EXPECT_EQ(differing, 0u);
                        ++compared;
                    }
                });
            }
        }
    }
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
    // 5 pairs × 5 zooms, one comparison each: 25 twins checked.
    EXPECT_EQ(compared, static_cast<int>(pairs.size() * std::size(zooms)));
}

// A negative zoom turns a top-down page's destination height positive but its width negative; a
// zoom of (almost) nothing makes it empty. Neither draws.
TEST(PageView, ATopDownPageAtNoOrNegativeZoomDrawsNothing) {
    const std::string page = TopDownTwin(Bmp24(480, 640, ManyColoursAt));
    // The factor is about 0 after 10 zoom-outs, about -0.1 after 11 and about -0.5 after 15.
    for (const int zoomOuts : {10, 11, 15}) {
        SCOPED_TRACE(testing::Message() << zoomOuts << " zoom-outs");
        TemporaryDrive drive;
        drive.Write("img001.BMP", page);
        HeadlessApp app;
        bool checked = false;
        app.Then([&] {
            FillClient(app.Control(IDC_FRAME), kCanvas);
            for (int i = 0; i < zoomOuts; ++i) SendCommand(app, IDC_ZOOM_OUT);
            Repaint(app);
        });
        app.Then([&] {
            // ASSERT stops this step at the first drawn pixel, rather than reporting every pixel
            // of the frame.
            for (const platform::Pixel p : FrameInterior(app.Control(IDC_FRAME))) ASSERT_EQ(p, kCanvas);
            checked = true;
            app.Key(VK_ESCAPE);
        });
        app.Run();
        EXPECT_TRUE(checked);
    }
}

namespace {

// Leaves freed blocks of the global allocator filled with `value` around `size`, where the next
// allocation of such a size is likely to land.
void FillFreedMemory(std::size_t size, std::uint8_t value) {
    // A big block freed is what the next allocation of about its size gets back.
    if (size >= (std::size_t{1} << 20)) {
        // One block of the full size is filled and freed at once.
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, size);
        if (block) std::memset(static_cast<void*>(block), value, size);
        GlobalFree(block);
        return;
    }
    std::vector<HGLOBAL> blocks;
    // For smaller sizes, blocks from size-64 to size+64 in steps of 8 are filled. For a size of
    // 200 that is 136 to 264, 17 blocks, so an allocation near that size finds a filled block.
    for (std::size_t s = size > 64 ? size - 64 : 1; s <= size + 64; s += 8) {
        HGLOBAL block = GlobalAlloc(GMEM_FIXED, s);
        if (!block) continue;
        std::memset(static_cast<void*>(block), value, s);
        blocks.push_back(block);
    }
    // All blocks are held until every one is filled, so each fill lands in a distinct block, then
    // they are freed in reverse order.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) GlobalFree(*it);
}

}  // namespace

// Pages cut short, or whose rows need a few bytes more than the file has: the frame shows nothing
// that the file did not hold, and a second paint of the same file draws the same pixels whatever
// the memory held before.
TEST(PageView, NoByteTheFileDidNotHoldReachesTheFrame) {
    constexpr std::uint8_t kPattern = 0x77;
    // A grey that no test page contains. If stale memory reached the frame it would show in this
    // colour.
    constexpr platform::Pixel kPatternColour = platform::PixelFromRgb(kPattern, kPattern, kPattern);
    // 4 pixels × 3 bytes make a 12-byte row with no padding. Cutting 12 bytes removes the last
    // stored row; cutting 8 or 2 cuts into it.
    const std::string rgb = Bmp24(4, 4, [](int x, int y) { return platform::PixelFromRgb(10 + x, 20 + y, 30); });
    // Over a megabyte, so that its block is one the allocator keeps and hands out again; top-down
    // and narrower than the frame, so that its last stored bytes are pixels in sight.
    const std::string big = BmpFile([] {
        dibtest::DibRecipe recipe;
        recipe.width = 420;
        recipe.height = -630;
        recipe.bitCount = 32;
        // 420 × 4 × 630 = 1,058,400 bytes, above the 1 << 20 = 1,048,576 at which FillFreedMemory
        // switches to a single block.
        recipe.bits.resize(420 * 4 * 630);
        for (std::size_t i = 0; i < recipe.bits.size(); ++i)
            recipe.bits[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 0 : 40 + i % 7);
        return recipe;
    }());
    const std::string stream = BmpFile([] {
        dibtest::DibRecipe recipe;
        recipe.width = 4;
        recipe.height = 4;
        recipe.bitCount = 8;
        recipe.compression = BI_RLE8;
        recipe.palette = {0x112233, 0x445566};
        recipe.bits = {4, 0, 0, 0, 4, 1, 0, 0, 4, 0, 0, 0, 4, 1, 0, 1};
        return recipe;
    }());
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"4x4 missing its last row", rgb.substr(0, rgb.size() - 12)},
        {"4x4 two bytes short", rgb.substr(0, rgb.size() - 2)},
        {"4x4 without the end of its last row", rgb.substr(0, rgb.size() - 8)},
        {"RLE stream cut in its last row", stream.substr(0, stream.size() - 6)},
        {"420x630 missing the end of its bottom row", big.substr(0, big.size() - 12)},
        {"420x630 two bytes short", big.substr(0, big.size() - 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TemporaryDrive drive;
        drive.Write("img001.BMP", c.bytes);
        HeadlessApp app;
        // Three paints at each zoom, over memory that held something else each time.
        constexpr double kZooms[] = {1.0, 0.5, 1.1, 3.0};
        std::vector<std::vector<platform::Pixel>> shown;
        for (const double zoom : kZooms) {
            // Each zoom is painted three times, over memory filled with 0x77, 0x00 and 0xC3 in
            // turn.
            for (const std::uint8_t fill : {kPattern, std::uint8_t{0x00}, std::uint8_t{0xC3}}) {
                app.Then([&app, &c, fill, zoom] {
                    app.Editor()->m_dZoomX = zoom;
                    app.Editor()->m_dZoomY = zoom;
                    FillClient(app.Control(IDC_FRAME), kCanvas);
                    // Fills freed memory around the file's size right before the paint, where the
                    // reader's buffer is likely to come from.
                    FillFreedMemory(c.bytes.size(), fill);
                    Repaint(app);
                });
                app.Then([&] { shown.push_back(FrameInterior(app.Control(IDC_FRAME))); });
            }
        }
        app.Then([&] { app.Key(VK_ESCAPE); });
        app.Run();
        // 4 zooms × 3 fills: 12 paints recorded.
        ASSERT_EQ(shown.size(), 3 * std::size(kZooms));
        for (std::size_t i = 0; i < shown.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "zoom " << kZooms[i / 3] << ", paint " << i % 3 + 1);
            // Each paint is compared with the first paint at its zoom (index i - i%3). For
            // example, paint 7 is compared with paint 6, so differing memory must not change what
            // is drawn.
            EXPECT_TRUE(shown[i] == shown[i - i % 3]);
            EXPECT_EQ(std::count(shown[i].begin(), shown[i].end(), kPatternColour), 0);
            // Such a page is not drawn at all: it is treated as a file that can't be read in full.
            EXPECT_EQ(std::count(shown[i].begin(), shown[i].end(), kCanvas),
                      static_cast<std::ptrdiff_t>(shown[i].size()));
        }
    }
}

// A page path naming a pipe with no writer, a socket, a folder or a device: the paint pass is
// dropped at once, with no box, no page and no lettering, and the editor goes on working.
TEST(PageView, APagePathThatIsNoRegularFileDropsThePaintWithoutWaiting) {
    struct Kind {
        const char* name;
        // Creates the special file at the page path before the editor starts.
        std::function<void(const std::string& path)> make;
    };
    const std::vector<Kind> kinds = {
        {"pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); }},
        {"folder", [](const std::string& path) { std::filesystem::create_directory(path); }},
        {"link to /dev/zero", [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); }},
        {"socket",
         [](const std::string& path) {
             const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address{};
             address.sun_family = AF_UNIX;
             ASSERT_LT(path.size(), sizeof(address.sun_path));
             std::strcpy(address.sun_path, path.c_str());
             // Binding leaves a socket node in the file system at the page path.
             ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
             ::close(fd);  // the socket's file stays behind
         }},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        TemporaryDrive drive;
        kind.make((drive.Path() / "img001.BMP").string());
        HeadlessApp app;
        bool checked = false;
        app.Then([&] {
            SetWindowTextA(app.Control(IDC_TEXT), "ABC");
            FillClient(app.Control(IDC_FRAME), kCanvas);
            // Turns the balloon on with text set, so a paint that went ahead would draw dark
            // lettering.
            SendCommand(app, IDC_BALLOON);
        });
        app.Then([&] {
            EXPECT_EQ(app.Editor()->m_bBalloon, 1);
            EXPECT_EQ(CountTopLevel("komalore"), 0);
            // No dark pixels: no lettering was drawn without a page.
            EXPECT_EQ(FindDarkPixels(app.Control(IDC_FRAME)).count, 0);
            EXPECT_EQ(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 100, 100)), kCanvas);
            // The next page that is a file shows, lettering and all.
            std::filesystem::remove(drive.Path() / "img001.BMP");
            drive.Write("img001.BMP", SolidBmp24(480, 640, kWhite));
            Repaint(app);
        });
        app.Then([&] {
            EXPECT_EQ(Rgb(HeadlessApp::PixelAt(app.Control(IDC_FRAME), 100, 100)), kWhite);
            // The white page now shows with dark lettering, so the dropped paint left the balloon
            // state intact.
            EXPECT_GT(FindDarkPixels(app.Control(IDC_FRAME)).count, 0);
            checked = true;
            app.Key(VK_ESCAPE);
        });
        app.Run();
        EXPECT_TRUE(checked);
    }
}

// The display is handed every part of the window that a paint changed: after each of these steps
// what the headless display shows is exactly the window's surface, though each presentation
// copies only the part that changed.
TEST(PageView, EverythingAPaintDrawsIsPresented) {
    TemporaryDrive drive;
    drive.Write("img001.BMP", Bmp24(300, 500, ManyColoursAt));
    HeadlessApp app;
    // The headless display keeps a copy of each presented image, so it can be compared with the
    // window's surface.
    app.Display().KeepPresentedPixels(true);
    int checks = 0;
    auto presentedMatches = [&] {
        // Compares the presented copy with the editor's own surface pixel by pixel, after first
        // checking that both exist and have the same size.
        platform::win::Window* top = platform::win::Find(app.EditorWindow());
        ASSERT_NE(top, nullptr);
        const auto* native = app.Display().Native(top->native);
        ASSERT_NE(native, nullptr);
        ASSERT_EQ(native->presented.Width(), top->surface->Width());
        ASSERT_EQ(native->presented.Height(), top->surface->Height());
        std::size_t differing = 0;
        for (int y = 0; y < top->surface->Height(); ++y)
            for (int x = 0; x < top->surface->Width(); ++x)
                differing += native->presented.At(x, y) != top->surface->At(x, y);
        EXPECT_EQ(differing, 0u);
        ++checks;
    };
    app.Then([&] {
        presentedMatches();
        // The steps cover a zoom change, lettering with a balloon, a smaller top-down page shown
        // with a zoom-out, and typing. Each one changes a different part of the window.
        SendCommand(app, IDC_ZOOM_IN);
    });
    app.Then([&] {
        presentedMatches();
        SetWindowTextA(app.Control(IDC_TEXT), "ABC");
        SendCommand(app, IDC_BALLOON);
    });
    app.Then([&] {
        presentedMatches();
        drive.Write("img001.BMP", TopDownTwin(Bmp24(200, 100, ManyColoursAt)));
        SendCommand(app, IDC_ZOOM_OUT);
    });
    app.Then([&] {
        presentedMatches();
        app.Type("x");
    });
    app.Then([&] {
        presentedMatches();
        app.Key(VK_ESCAPE);
    });
    app.Run();
    // One check before each of the five steps after the first paint.
    EXPECT_EQ(checks, 5);
}
