// Text moving between the edit boxes and other programs: the clipboard gets LF line ends, what
// the user selects becomes the primary selection, and a middle click pastes it.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/base/codepage.h"
#include "res/resource.h"
#include "tests/support/edit_box_support.h"
#include "tests/support/headless_app.h"

using komalore_test::HeadlessApp;
using komalore_test::RawText;
using komalore_test::Selection;
using komalore_test::TemporaryDrive;
using platform::display::Event;
using platform::display::EventType;
using platform::display::MouseButton;

namespace {

RECT ClientOf(HWND hwnd) {
    RECT r;
    GetClientRect(hwnd, &r);
    return r;
}

void SetPrimary(HeadlessApp& app, const char* utf8) {
    app.Display().hasPrimarySelection = utf8 != nullptr;
    app.Display().primarySelection = utf8 ? utf8 : "";
}

}  // namespace

// Copy and cut give other programs LF; the box, its ANSI text and what comes back from the
// clipboard keep CR LF.
TEST(EditSelections, TheClipboardGetsLinuxLineEnds) {
    struct Case {
        const char* name;
        const char* text;  // UTF-8, CR LF between lines
        UINT vk;
        UINT message;  // sent instead of a key when not 0
        const char* clipboard;
        const char* after;
    };
    const Case cases[] = {
        {"ctrl C of two lines", "一行目\r\n二行目", 'C', 0, "一行目\n二行目", "一行目\r\n二行目"},
        {"ctrl X of three lines", "a\r\nb\r\nc", 'X', 0, "a\nb\nc", ""},
        {"an empty line and a trailing break", "a\r\n\r\nb\r\n", 'C', 0, "a\n\nb\n", "a\r\n\r\nb\r\n"},
        {"WM_COPY", "x\r\ny", 0, WM_COPY, "x\ny", "x\r\ny"},
        {"WM_CUT", "x\r\ny", 0, WM_CUT, "x\ny", ""},
    };
    TemporaryDrive drive;
    HeadlessApp app;
    for (const Case& c : cases) {
        app.Then([&app, &c] {
            HWND box = app.Control(IDC_TEXT);
            SetFocus(box);
            SetWindowTextA(box, platform::Cp932FromUtf8(c.text).c_str());
            SendMessageA(box, EM_SETSEL, 0, -1);
            if (c.message) SendMessageA(box, c.message, 0, 0);
            else app.Key(c.vk, false, true);
        });
        app.Then([&app, &c] {
            SCOPED_TRACE(c.name);
            HWND box = app.Control(IDC_TEXT);
            EXPECT_EQ(app.Display().clipboard, c.clipboard);
            EXPECT_EQ(RawText(box), platform::Cp932FromUtf8(c.after));
            // Pasted back, the lines are the box's own again.
            SetWindowTextA(box, "");
            app.Key('V', false, true);
        });
        app.Then([&app, &c] {
            SCOPED_TRACE(c.name);
            EXPECT_EQ(RawText(app.Control(IDC_TEXT)), platform::Cp932FromUtf8(c.text));
        });
    }
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
}

// Dragging, double clicks, Shift with the arrows and select-all offer the selection as the
// primary selection; the clipboard stays as it was, and a selection the program makes isn't
// offered.
TEST(EditSelections, SelectingOffersThePrimarySelection) {
    TemporaryDrive drive;
    HeadlessApp app;
    auto box = [&] { return app.Control(IDC_TOP); };
    app.Then([&] {
        app.Display().SetClipboardText("clipboard");
        SetWindowTextA(box(), "foo bar");
        // The program's own selection isn't the user's.
        SendMessageA(box(), EM_SETSEL, 0, 3);
        EXPECT_FALSE(app.Display().hasPrimarySelection);
        const RECT client = ClientOf(box());
        app.MouseDown(box(), 1, client.bottom / 2);
        Event move;
        move.type = EventType::MouseMove;
        move.window = platform::win::TopLevelOf(box())->native;
        const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box()));
        move.x = o.x + client.right - 1;
        move.y = o.y + client.bottom / 2;
        app.Display().Push(move);
        app.MouseUp(box(), client.right - 1, client.bottom / 2);
    });
    app.Then([&] {
        EXPECT_EQ(app.Display().primarySelection, "foo bar");
        const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box()));
        Event down;
        down.type = EventType::MouseDown;
        down.window = platform::win::TopLevelOf(box())->native;
        down.x = o.x + 4;
        down.y = o.y + 5;
        down.clicks = 2;
        app.Display().Push(down);
        down.type = EventType::MouseUp;
        app.Display().Push(down);
    });
    app.Then([&] {
        EXPECT_EQ(app.Display().primarySelection, "foo");
        app.Key(VK_END);
        app.Key(VK_LEFT, true);
        app.Key(VK_LEFT, true);
    });
    app.Then([&] {
        EXPECT_EQ(app.Display().primarySelection, "ar");
        // Two lines in the balloon text box: LF between them, as on the clipboard.
        SetFocus(app.Control(IDC_TEXT));
        SetWindowTextA(app.Control(IDC_TEXT), "a\r\nb");
        app.Key('A', false, true);
    });
    app.Then([&] {
        EXPECT_EQ(app.Display().primarySelection, "a\nb");
        EXPECT_EQ(app.Display().clipboard, "clipboard");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

// A middle click puts the primary selection where it points, with the box's own line ends, and
// the caret after it. It can be undone; without a primary selection nothing happens; text that
// doesn't fit is refused whole, and text that isn't UTF-8 arrives with its bad bytes replaced.
TEST(EditSelections, AMiddleClickPastesThePrimarySelectionAtTheClick) {
    TemporaryDrive drive;
    HeadlessApp app;
    auto text = [&] { return app.Control(IDC_TEXT); };
    auto top = [&] { return app.Control(IDC_TOP); };
    int lineHeight = 0;
    app.Then([&] {
        lineHeight = komalore_test::FontMetricsOf(text()).tmHeight;
        SetWindowTextA(text(), "abc\r\ndef");
        SetFocus(top());
        SetPrimary(app, "1\n2");
        // The right end of the second line: the text is right-aligned.
        app.Click(text(), ClientOf(text()).right - 3, 1 + lineHeight + lineHeight / 2, MouseButton::Middle);
    });
    app.Then([&] {
        EXPECT_EQ(GetFocus(), text());
        EXPECT_EQ(RawText(text()), "abc\r\ndef1\r\n2");
        EXPECT_EQ(Selection(text()), (std::pair<DWORD, DWORD>{12, 12}));
        app.Key('Z', false, true);
    });
    app.Then([&] {
        EXPECT_EQ(RawText(text()), "abc\r\ndef");
        // The left end of the first line of a left-aligned box.
        SetWindowTextA(top(), "12");
        SetPrimary(app, "-");
        app.Click(top(), 1, ClientOf(top()).bottom / 2, MouseButton::Middle);
    });
    app.Then([&] {
        EXPECT_EQ(RawText(top()), "-12");
        SetPrimary(app, nullptr);
        app.Click(top(), 1, ClientOf(top()).bottom / 2, MouseButton::Middle);
    });
    app.Then([&] {
        EXPECT_EQ(RawText(top()), "-12");
        EXPECT_EQ(app.Display().Beeps(), 0);
        SendMessageA(top(), EM_LIMITTEXT, 4, 0);
        SetPrimary(app, "345");
        app.Click(top(), 1, ClientOf(top()).bottom / 2, MouseButton::Middle);
    });
    app.Then([&] {
        EXPECT_EQ(RawText(top()), "-12");
        EXPECT_EQ(app.Display().Beeps(), 1);
        // Latin-1 and Shift-JIS bytes are no UTF-8.
        SetWindowTextA(text(), "");
        SetPrimary(app, "caf\xe9 \x93\xfa");
        app.Click(text(), ClientOf(text()).right - 3, 1 + lineHeight / 2, MouseButton::Middle);
    });
    app.Then([&] {
        EXPECT_EQ(RawText(text()), "caf? ??");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}
