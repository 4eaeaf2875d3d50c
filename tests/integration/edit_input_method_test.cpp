// The input method's composition in the balloon text box: the whole of it shown, the caret where
// the input method puts it, the box scrolled to it, the clause under conversion marked, and an
// input method that goes away in the middle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/gdi/gdi_internal.h"
#include "res/resource.h"
#include "tests/support/edit_box_support.h"
#include "tests/support/headless_app.h"

using komalore_test::HeadlessApp;
using komalore_test::TemporaryDrive;
using platform::display::Event;
using platform::display::EventType;

namespace {

constexpr const char* kTwelveKana = "わたしはにほんごをはなす";
constexpr const char* kConverted = "私は日本語を話す";  // clauses 私は | 日本語を | 話す

void Compose(HeadlessApp& app, const std::string& utf8, int cursor, int clauseStart = 0, int clauseLength = 0) {
    Event e;
    e.type = EventType::Composition;
    e.text = utf8;
    e.compositionCursor = cursor;
    e.clauseStart = clauseStart;
    e.clauseLength = clauseLength;
    app.Display().Push(e);
}

void EndComposition(HeadlessApp& app) { Compose(app, "", 0); }

RECT ClientOf(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

// How wide the box's font draws a text.
int WidthOf(HWND hwnd, const char* utf8) {
    HDC dc = GetDC(hwnd);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    const std::string cp932 = platform::Cp932FromUtf8(utf8);
    SIZE size{};
    GetTextExtentPoint32A(dc, cp932.c_str(), static_cast<int>(cp932.size()), &size);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

int LineHeightOf(HWND hwnd) { return komalore_test::FontMetricsOf(hwnd).tmHeight; }

// The input method's caret rectangle in the box's client coordinates.
RECT ImeCaret(HeadlessApp& app, HWND box) {
    const RECT r = app.Display().TextInputRect();
    const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box));
    return RECT{r.left - o.x, r.top - o.y, r.right - o.x, r.bottom - o.y};
}

// The first line's text pixels (its underline row left out), the columns of the box's text
// area only: what a composition and the same text committed must show alike.
std::vector<platform::Pixel> FirstLineGlyphs(HWND box) {
    const RECT client = ClientOf(box);
    const int height = LineHeightOf(box);
    std::vector<platform::Pixel> pixels;
    // Clear of the scroll bar on the left and the margins.
    for (int y = 1; y < 1 + height - 1; ++y) {
        for (int x = 20; x < client.right - 2; ++x) pixels.push_back(HeadlessApp::PixelAt(box, x, y));
    }
    return pixels;
}

bool IsHighlight(platform::Pixel p) { return p == platform::gdi::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHT)); }

// The columns of the first line that show the highlight colour, as [first, last].
std::pair<int, int> HighlightedColumns(HWND box) {
    const RECT client = ClientOf(box);
    const int height = LineHeightOf(box);
    int first = -1;
    int last = -1;
    for (int x = 0; x < client.right; ++x) {
        for (int y = 1; y <= height; ++y) {
            if (!IsHighlight(HeadlessApp::PixelAt(box, x, y))) continue;
            if (first < 0) first = x;
            last = x;
            break;
        }
    }
    return {first, last};
}

}  // namespace

// A composition wider than the box shows whole: the box scrolls to the input method's caret as
// typing would, and what it shows at either end is what the committed text shows there.
TEST(EditInputMethod, AWideCompositionShowsWholeAndScrollsToItsCaret) {
    TemporaryDrive drive;
    HeadlessApp app;
    std::vector<platform::Pixel> composedAtEnd, composedAtStart;
    app.Then([&] { app.ClickCenter(app.Control(IDC_TEXT)); });
    app.Then([&] { Compose(app, kTwelveKana, 12); });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(HeadlessApp::Text(box), "");
        const RECT caret = ImeCaret(app, box);
        EXPECT_GT(caret.left, ClientOf(box).right / 2);
        EXPECT_LE(caret.left, ClientOf(box).right);
        composedAtEnd = FirstLineGlyphs(box);
        Compose(app, kTwelveKana, 0);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        const RECT caret = ImeCaret(app, box);
        // The start of the composition came into view, beside the scroll bar.
        EXPECT_GE(caret.left, 0);
        EXPECT_LT(caret.left, ClientOf(box).right / 2);
        composedAtStart = FirstLineGlyphs(box);
        EXPECT_NE(composedAtStart, composedAtEnd);
        EndComposition(app);
        app.Type(kTwelveKana);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(HeadlessApp::Text(box), kTwelveKana);
        EXPECT_EQ(FirstLineGlyphs(box), composedAtEnd);
        app.Key(VK_HOME);
    });
    app.Then([&] {
        EXPECT_EQ(FirstLineGlyphs(app.Control(IDC_TEXT)), composedAtStart);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

// After Space the input method reports the clause under conversion: it shows in the selection's
// colours, the caret and the candidate window go to its start, and it moves when the input
// method moves it. The rest of the composition keeps a thin underline.
TEST(EditInputMethod, TheClauseUnderConversionIsMarkedAndMoves) {
    TemporaryDrive drive;
    HeadlessApp app;
    std::pair<int, int> first{}, second{};
    app.Then([&] { app.ClickCenter(app.Control(IDC_TEXT)); });
    app.Then([&] { Compose(app, kConverted, 0, 0, 2); });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        first = HighlightedColumns(box);
        ASSERT_GE(first.first, 0);
        // The caret stands on the clause's first column, the highlight fills the rest of it.
        const int caret = ImeCaret(app, box).left;
        EXPECT_EQ(first.first, caret + 1);
        EXPECT_EQ(first.second + 1 - caret, WidthOf(box, "私は"));
        // The rest of the composition is underlined on the line's last row.
        const int underline = LineHeightOf(box);
        EXPECT_EQ(HeadlessApp::PixelAt(box, first.second + 6, underline), 0u);
        Compose(app, kConverted, 2, 2, 4);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        second = HighlightedColumns(box);
        ASSERT_GE(second.first, 0);
        const int caret = ImeCaret(app, box).left;
        EXPECT_EQ(second.first, caret + 1);
        EXPECT_EQ(second.second + 1 - caret, WidthOf(box, "日本語を"));
        EXPECT_EQ(HeadlessApp::Text(box), "");
        // Return commits: the converted text arrives typed, the marks go.
        EndComposition(app);
        app.Type(kConverted);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(HeadlessApp::Text(box), kConverted);
        EXPECT_EQ(HighlightedColumns(box).first, -1);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

// The daemon of the input method ends while it composes: it will never end the composition, and
// keys reach the program as typed by the keyboard again. The first such key drops the stale
// composition; the text already committed stays, and typing goes on.
TEST(EditInputMethod, AnInputMethodThatGoesAwayLeavesTheBoxWorking) {
    TemporaryDrive drive;
    HeadlessApp app;
    std::vector<platform::Pixel> shown;
    app.Then([&] { app.ClickCenter(app.Control(IDC_TEXT)); });
    app.Then([&] {
        app.Type("日本");
        Compose(app, "ごをはなす", 5);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(HeadlessApp::Text(box), "日本");
        Event key;
        key.type = EventType::KeyDown;
        key.vk = 'A';
        app.Display().Push(key);
        app.Type("a");
        key.type = EventType::KeyUp;
        app.Display().Push(key);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(HeadlessApp::Text(box), "日本a");
        // Nothing of the composition is drawn any more: the box looks as it does with the same
        // text set from outside.
        shown = FirstLineGlyphs(box);
        SetWindowTextA(box, platform::Cp932FromUtf8("日本a").c_str());
        SendMessageA(box, EM_SETSEL, 5, 5);
    });
    app.Then([&] {
        EXPECT_EQ(FirstLineGlyphs(app.Control(IDC_TEXT)), shown);
        // Keys with Ctrl are the program's own even while an input method composes.
        Compose(app, "に", 1);
        app.Key('A', false, true);
    });
    app.Then([&] {
        EXPECT_EQ(komalore_test::Selection(app.Control(IDC_TEXT)), (std::pair<DWORD, DWORD>{0, 5}));
        EXPECT_EQ(platform::win::CurrentComposition().text, U"に");
        EndComposition(app);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

// What an input method sends is kept inside the composition: a caret or clause beyond its end,
// negative values, a composition of many thousand characters. The box stays usable throughout.
TEST(EditInputMethod, HostileCompositionsAreKeptInBounds) {
    TemporaryDrive drive;
    HeadlessApp app;
    std::string huge;
    for (int i = 0; i < 40000; ++i) huge += "あ";
    app.Then([&] { app.ClickCenter(app.Control(IDC_TEXT)); });
    app.Then([&] {
        app.Type("abc");
        Compose(app, "にほん", 1000, 2, 1000);
        Compose(app, "にほん", -5, -7, -1);
        Compose(app, "にほん", INT32_MAX, INT32_MAX, INT32_MAX);
        Compose(app, huge, 39999, 100, 30000);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(HeadlessApp::Text(box), "abc");
        const RECT caret = ImeCaret(app, box);
        EXPECT_GE(caret.left, 0);
        EXPECT_LE(caret.left, ClientOf(box).right);
        Compose(app, huge, 0, 0, 40000);
    });
    app.Then([&] {
        EndComposition(app);
        app.Type("d");
    });
    app.Then([&] {
        EXPECT_EQ(HeadlessApp::Text(app.Control(IDC_TEXT)), "abcd");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}
