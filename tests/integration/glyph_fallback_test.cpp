// Characters the chosen face lacks, in the running editor: the text box and the lettering draw
// them with the face that has them (the tests' own face, with shapes known to the pixel), and
// what code page 932 can't carry is still "?" in the box's ANSI text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/gdi/font_engine.h"
#include "platform/gdi/gdi_internal.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/edit_box_support.h"
#include "tests/support/page_test_support.h"
#include "tests/support/test_font.h"

using namespace komalore_test;

namespace {

class TestFontEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(InstallTestFont()); }
};
const auto* const kTestFont = ::testing::AddGlobalTestEnvironment(new TestFontEnvironment);

// Which pixels of a window's client area differ from `background`, cut to the box around them.
struct InkMask {
    int width = 0;
    int height = 0;
    std::vector<char> mask;
    bool operator==(const InkMask&) const = default;
};

template <typename PixelOf>
InkMask InkOf(int width, int height, platform::Pixel background, PixelOf pixelAt) {
    int left = width, top = height, right = -1, bottom = -1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixelAt(x, y) == background) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    InkMask ink;
    if (right < 0) return ink;
    ink.width = right - left + 1;
    ink.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) ink.mask.push_back(pixelAt(x, y) != background ? 1 : 0);
    }
    return ink;
}

// The text box's first line, its text area only (clear of the scroll bar on the left and of
// the border).
InkMask FirstLineInk(HWND box) {
    const TEXTMETRICA tm = FontMetricsOf(box);
    const SIZE size = ClientSize(box);
    const platform::Pixel background = HeadlessApp::PixelAt(box, size.cx - 2, 1 + tm.tmHeight / 2);
    return InkOf(size.cx - 20, tm.tmHeight, background,
                 [&](int x, int y) { return HeadlessApp::PixelAt(box, 20 + x, 1 + y); });
}

// A character drawn by the tests' own face at an em size, as an ink mask.
InkMask TestFaceInk(char32_t c, int emPixels) {
    LOGFONTA lf{};
    lf.lfHeight = -emPixels;
    std::strncpy(lf.lfFaceName, kTestFontFamily, LF_FACESIZE - 1);
    auto font = platform::fonts::OpenFont(lf);
    platform::Surface s(4 * emPixels, 3 * emPixels, kWhite);
    if (font)
        font->DrawRun(s, platform::Region(RECT{0, 0, s.Width(), s.Height()}), emPixels, 2 * emPixels,
                      std::u32string(1, c), 0);
    return InkOf(s.Width(), s.Height(), kWhite, [&](int x, int y) { return s.At(x, y); });
}

}  // namespace

TEST(GlyphFallback, TheTextBoxDrawsACharacterItsFaceLacks) {
    TemporaryDrive drive;
    HeadlessApp app;
    int em = 0;
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        const TEXTMETRICA tm = FontMetricsOf(box);
        em = tm.tmHeight - tm.tmInternalLeading;
        SetFocus(box);
        app.Type("𠮷");
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(HeadlessApp::Text(box), "?");  // code page 932 has no "𠮷"
        // Away from the box, so that no caret is drawn beside the character.
        SetFocus(app.Control(IDC_TOP));
    });
    app.Then([&] {
        const InkMask shown = FirstLineInk(app.Control(IDC_TEXT));
        ASSERT_GT(shown.width, 0);
        EXPECT_EQ(shown, TestFaceInk(0x20BB7, em));
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

// The lettering gets its text through code page 932, whose user-defined characters (F0 40 is
// U+E000) no Japanese face has: the tests' face draws it, a square of 40 pixels at an em of 50,
// 5 pixels right of Left.
TEST(GlyphFallback, TheLetteringDrawsACharacterItsFaceLacks) {
    TemporaryDrive drive;
    drive.Write("img001.BMP", SolidBmp24(480, 640, kWhite));
    HeadlessApp app;
    DarkPixels dark;
    TEXTMETRICA tm{};
    app.Then([&] {
        SetWindowTextA(app.Control(IDC_TEXT), "\xF0\x40");
        SetWindowTextA(app.Control(IDC_TOP), "20");
        SetWindowTextA(app.Control(IDC_LEFT), "30");
        SetWindowTextA(app.Control(IDC_FONT_SIZE), "-50");
        app.ClickCenter(app.Control(IDC_BALLOON));
    });
    app.Then([&] {
        dark = FindDarkPixels(app.Control(IDC_FRAME));
        HDC dc = GetDC(app.Control(IDC_FRAME));
        HFONT font =
            CreateFontA(-50, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, SHIFTJIS_CHARSET, OUT_DEFAULT_PRECIS,
                        CLIP_DEFAULT_PRECIS, DRAFT_QUALITY, 0, platform::Cp932FromUtf8("ＭＳ Ｐゴシック").c_str());
        HGDIOBJ old = SelectObject(dc, font);
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(app.Control(IDC_FRAME), dc);
        app.Key(VK_ESCAPE);
    });
    app.Run();
    EXPECT_EQ(dark.count, 40 * 40);
    EXPECT_EQ(dark.left, 30 + 5);
    EXPECT_EQ(dark.right, 30 + 44);
    EXPECT_EQ(dark.bottom, 20 + tm.tmAscent - 1);
    EXPECT_EQ(dark.top, 20 + tm.tmAscent - 40);
}
