// The edit boxes in the running editor: keys, mouse, clipboard, undo, the limit, the code page
// edge, the input method, the context menu, scrolling, the caret and the looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/codepage.h"
#include "platform/controls/controls.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/edit_scrollbar.h"
#include "platform/gdi/gdi_internal.h"
#include "res/resource.h"
#include "tests/support/headless_app.h"

using komalore_test::HeadlessApp;
using komalore_test::TemporaryDrive;
using platform::display::Event;
using platform::display::EventType;
using platform::display::MouseButton;

namespace {

std::string Cp932(const char* utf8) { return platform::Cp932FromUtf8(utf8); }

// The box's text as its ANSI reader gets it: code page 932 bytes.
std::string RawText(HWND hwnd) {
    // Sizes the buffer to the reported length plus one so GetWindowTextA has room for its
    // terminator. The resize then keeps only the count it returns. An empty box gives a one-byte
    // buffer, a return of 0 and so an empty string.
    std::string buffer(static_cast<std::size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    buffer.resize(static_cast<std::size_t>(GetWindowTextA(hwnd, buffer.data(), static_cast<int>(buffer.size()))));
    return buffer;
}

// EM_GETSEL writes the start and end as code page 932 byte offsets into the two DWORDs. Returning
// them as a pair lets the tests compare both in one EXPECT_EQ.
std::pair<DWORD, DWORD> Selection(HWND hwnd) {
    DWORD start = 0, end = 0;
    SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
}

// The height of a line of text in the box: its font's cell height.
int LineHeightOf(HWND hwnd) {
    // The box's font must be selected into the device context before GetTextMetricsA, or tmHeight
    // would describe the context's default font instead of the one the box draws with.
    HDC dc = GetDC(hwnd);
    SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    ReleaseDC(hwnd, dc);
    return tm.tmHeight;
}

LRESULT FirstVisibleLine(HWND hwnd) {
    return SendMessageA(hwnd, platform::controls::edit::EM_GETFIRSTVISIBLELINE, 0, 0);
}

// Sums the three channels against 200. Black (0+0+0) counts as dark; a grey of 100,100,100 sums to
// 300 and does not.
bool IsDark(platform::Pixel p) {
    return platform::PixelRed(p) + platform::PixelGreen(p) + platform::PixelBlue(p) < 200;
}

// Columns of the box's client area (outside `skipLeft` pixels) that hold a dark pixel.
std::vector<int> DarkColumns(HWND hwnd, int skipLeft = 0) {
    // The tests pass 18 as skipLeft for the multi-line box, which leaves out a 17-pixel-wide strip
    // on the left, the width the scroll-bar test lays its bar out in.
    RECT client;
    GetClientRect(hwnd, &client);
    std::vector<int> columns;
    // Each column is scanned top to bottom and left at its first dark pixel. So a column appears
    // at most once and the result runs in rising x, which makes front() the leftmost inked column
    // and back() the rightmost.
    for (int x = skipLeft; x < client.right; ++x) {
        for (int y = 0; y < client.bottom; ++y) {
            if (IsDark(HeadlessApp::PixelAt(hwnd, x, y))) {
                columns.push_back(x);
                break;
            }
        }
    }
    return columns;
}

// One scripted input step. kind decides which fields count: vk with its shift and ctrl flags for a
// key press, or UTF-8 text to be typed.
struct Input {
    enum Kind { KeyPress, Text } kind;
    UINT vk = 0;
    bool shift = false;
    bool ctrl = false;
    const char* text = nullptr;
};
// Builds a key press with shift and ctrl off unless asked.
Input K(UINT vk, bool shift = false, bool ctrl = false) { return Input{Input::KeyPress, vk, shift, ctrl, nullptr}; }
// Builds a typed-text step from a UTF-8 string.
Input T(const char* utf8) { return Input{Input::Text, 0, false, false, utf8}; }

// Hands the steps to the app in order. The tests check their effect in the next Then step, not
// right after this call.
void Queue(HeadlessApp& app, const std::vector<Input>& inputs) {
    for (const Input& in : inputs) {
        if (in.kind == Input::KeyPress) app.Key(in.vk, in.shift, in.ctrl);
        else app.Type(in.text);
    }
}

// One table row. before and after are UTF-8 and are converted to code page 932 for setting and
// comparing. The selection fields are byte offsets, so a kanji counts as 2.
struct KeyCase {
    const char* name;
    int box;
    const char* before;  // UTF-8
    int selStart, selEnd;  // code page 932 byte offsets, as EM_SETSEL takes them
    std::vector<Input> inputs;
    const char* after;
    DWORD afterStart, afterEnd;
};

}  // namespace

TEST(EditBox, KeysEditTheFocusedBox) {
    // Offsets count code page 932 bytes. For example, after Ctrl+A, typing the one kanji leaves
    // the caret at 2, and Backspace at 4 in "ab\r\nabcd" removes both CR and LF, giving "abcd"
    // with the caret at 2.
    const std::vector<KeyCase> cases = {
        {"shift left twice selects", IDC_TEXT, "abc", 3, 3, {K(VK_LEFT, true), K(VK_LEFT, true)}, "abc", 1, 3},
        {"ctrl left moves by words", IDC_TEXT, "foo bar", 7, 7, {K(VK_LEFT, false, true)}, "foo bar", 4, 4},
        {"backspace takes CR LF as one", IDC_TEXT, "ab\r\ncd", 4, 4, {K(VK_BACK)}, "abcd", 2, 2},
        {"delete takes CR LF as one", IDC_TEXT, "ab\r\ncd", 2, 2, {K(VK_DELETE)}, "abcd", 2, 2},
        {"return breaks the line", IDC_TEXT, "", 0, 0, {T("a"), K(VK_RETURN), T("b")}, "a\r\nb", 4, 4},
        {"ctrl home and shift ctrl end",
         IDC_TEXT,
         "ab\r\ncd",
         2,
         2,
         {K(VK_HOME, false, true), K(VK_END, true, true)},
         "ab\r\ncd",
         0,
         6},
        {"up and down go between lines",
         IDC_TEXT,
         "ab\r\ncd",
         6,
         6,
         {K(VK_UP), K(VK_END), K(VK_DOWN)},
         "ab\r\ncd",
         6,
         6},
        {"ctrl A and typing replaces everything",
         IDC_TEXT,
         "old text",
         0,
         0,
         {K('A', false, true), T("新")},
         "新",
         2,
         2},
        {"ctrl Z undoes the typing, again redoes it",
         IDC_TEXT,
         "x",
         1,
         1,
         {T("yz"), K('Z', false, true), K('Z', false, true)},
         "xyz",
         1,
         3},
        {"ctrl Z once", IDC_TEXT, "x", 1, 1, {T("yz"), K('Z', false, true)}, "x", 1, 1},
        {"kanji positions count bytes", IDC_TEXT, "日本", 0, 0, {K(VK_RIGHT, true)}, "日本", 0, 2},
        {"single-line box edits too", IDC_TOP, "12", 2, 2, {K(VK_BACK), T("5")}, "15", 2, 2},
        {"home in a single-line box", IDC_TOP, "12", 2, 2, {K(VK_HOME), T("-")}, "-12", 1, 1},
    };
    TemporaryDrive drive;
    HeadlessApp app;
    // Each row adds two Then steps: one sets up and queues the inputs, the next checks the result
    // once they have been handled. The lambdas hold c by reference, which is valid because cases
    // is declared before app and lives past Run.
    for (const KeyCase& c : cases) {
        app.Then([&app, &c] {
            HWND box = app.Control(c.box);
            // Focus goes to the box first because the queued keys and text go to the focused
            // control.
            SetFocus(box);
            SetWindowTextA(box, Cp932(c.before).c_str());
            SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
            Queue(app, c.inputs);
        });
        app.Then([&app, &c] {
            SCOPED_TRACE(c.name);
            HWND box = app.Control(c.box);
            // RawText returns the box's code page 932 bytes, so the expected UTF-8 is converted
            // before comparing.
            EXPECT_EQ(RawText(box), Cp932(c.after));
            EXPECT_EQ(Selection(box), (std::pair<DWORD, DWORD>{c.afterStart, c.afterEnd}));
        });
    }
    // Queued after every case, so Escape arrives only after the last check.
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
}

TEST(EditBox, ReturnInASingleLineBoxGoesToTheDialog) {
    TemporaryDrive drive;
    HeadlessApp app;
    bool prompted = false;
    app.Then([&] {
        SetWindowTextA(app.Control(IDC_TOP), "abc");
        // Clicking rather than calling SetFocus sends the focus through the mouse path before
        // Return is pressed.
        app.ClickCenter(app.Control(IDC_TOP));
        app.Key(VK_RETURN);
    });
    app.Then([&] {
        // The OK path read the box and prompts: the Return never reached the box as text.
        HWND box = HeadlessApp::FindTopLevel("komalore");
        // The lambda can only record the outcome; prompted is checked after Run returns.
        prompted = box != nullptr;
        EXPECT_EQ(RawText(app.Control(IDC_TOP)), "abc");
        // Return is pressed only when the prompt window was found.
        if (box) app.Key(VK_RETURN);
    });
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
    EXPECT_TRUE(prompted);
}

TEST(EditBox, ClipboardKeysAndMessages) {
    // One clipboard row. A null clipboardBefore means the display reports no clipboard text. A
    // nonzero message is sent to the box in the check step, after any inputs.
    struct ClipCase {
        const char* name;
        int box;
        const char* before;
        int selStart, selEnd;
        const char* clipboardBefore;  // null: no text on the clipboard
        std::vector<Input> inputs;
        UINT message;  // sent after the inputs, 0 for none
        const char* after;
        const char* clipboardAfter;
    };
    const std::vector<ClipCase> cases = {
        {"ctrl C copies", IDC_TEXT, "abc", 0, 2, nullptr, {K('C', false, true)}, 0, "abc", "ab"},
        {"ctrl X cuts", IDC_TEXT, "abc", 1, 3, nullptr, {K('X', false, true)}, 0, "a", "bc"},
        {"ctrl V pastes over the selection", IDC_TEXT, "abc", 1, 2, "日本", {K('V', false, true)}, 0, "a日本c", "日本"},
        {"shift delete cuts", IDC_TEXT, "abc", 0, 1, nullptr, {K(VK_DELETE, true)}, 0, "bc", "a"},
        {"ctrl insert copies", IDC_TEXT, "abc", 2, 3, nullptr, {K(VK_INSERT, false, true)}, 0, "abc", "c"},
        {"shift insert pastes", IDC_TEXT, "", 0, 0, "xy", {K(VK_INSERT, true)}, 0, "xy", "xy"},
        {"LF and CR alone become CR LF",
         IDC_TEXT,
         "",
         0,
         0,
         "a\nb\rc\r\nd",
         {K('V', false, true)},
         0,
         "a\r\nb\r\nc\r\nd",
         "a\nb\rc\r\nd"},
        {"a single-line box takes the first line",
         IDC_LEFT,
         "",
         0,
         0,
         "12\n34",
         {K('V', false, true)},
         0,
         "12",
         "12\n34"},
        {"copy without a selection leaves the clipboard",
         IDC_TEXT,
         "abc",
         1,
         1,
         "keep",
         {K('C', false, true)},
         0,
         "abc",
         "keep"},
        {"invalid UTF-8 is replaced", IDC_TEXT, "", 0, 0, "a\xff", {K('V', false, true)}, 0, "a?", "a\xff"},
        {"WM_COPY", IDC_TEXT, "abc", 0, 3, nullptr, {}, WM_COPY, "abc", "abc"},
        {"WM_CUT", IDC_TEXT, "abc", 0, 1, nullptr, {}, WM_CUT, "bc", "a"},
        {"WM_PASTE", IDC_TEXT, "abc", 3, 3, "!", {}, WM_PASTE, "abc!", "!"},
        {"WM_CLEAR", IDC_TEXT, "abc", 1, 2, "z", {}, WM_CLEAR, "ac", "z"},
    };
    TemporaryDrive drive;
    HeadlessApp app;
    for (const ClipCase& c : cases) {
        app.Then([&app, &c] {
            HWND box = app.Control(c.box);
            SetFocus(box);
            SetWindowTextA(box, Cp932(c.before).c_str());
            SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(c.selStart), c.selEnd);
            // Both fields are set on every row, so a row with no clipboard text cannot inherit the
            // previous row's text.
            app.Display().hasClipboard = c.clipboardBefore != nullptr;
            app.Display().clipboard = c.clipboardBefore ? c.clipboardBefore : "";
            Queue(app, c.inputs);
        });
        app.Then([&app, &c] {
            SCOPED_TRACE(c.name);
            HWND box = app.Control(c.box);
            // SendMessageA handles the message synchronously, so its effect is visible to the
            // checks that follow in this same step.
            if (c.message) SendMessageA(box, c.message, 0, 0);
            // The box's bytes are converted back to UTF-8 to match the table. The clipboard is
            // compared as it stands: in the invalid-UTF-8 row, the box gets "a?" while the
            // clipboard still holds "a\xff".
            EXPECT_EQ(platform::Utf8FromCp932(RawText(box)), c.after);
            EXPECT_EQ(app.Display().clipboard, c.clipboardAfter);
        });
    }
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
}

TEST(EditBox, TheLimitRefusesWithABeep) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        // The multi-line box starts at a limit of 32767 bytes.
        EXPECT_EQ(SendMessageA(box, EM_GETLIMITTEXT, 0, 0), 32767);
        SendMessageA(box, EM_LIMITTEXT, 4, 0);
        EXPECT_EQ(SendMessageA(box, EM_GETLIMITTEXT, 0, 0), 4);
        SetFocus(box);
        // Five characters against a limit of 4: "abcd" goes in and the "e" is refused with one
        // beep. Beeps() is a running total, so later steps expect 2, 3, 4 and then still 4.
        app.Type("abcde");
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(RawText(box), "abcd");
        EXPECT_EQ(app.Display().Beeps(), 1);
        // A paste into a full box leaves it as it was, and beeps.
        app.Display().SetClipboardText("x");
        app.Key('V', false, true);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(RawText(box), "abcd");
        EXPECT_EQ(app.Display().Beeps(), 2);
        // A paste that doesn't fit whole isn't cut to fit.
        SendMessageA(box, EM_SETSEL, 0, 1);
        app.Display().SetClipboardText("xy");
        app.Key('V', false, true);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(RawText(box), "abcd");
        EXPECT_EQ(app.Display().Beeps(), 3);
        // The default limit and a 10 MB paste.
        SendMessageA(box, EM_LIMITTEXT, 0x7FFF, 0);
        SetWindowTextA(box, "");
        // Ten MiB is far over 32767, so the box stays empty and beeps a fourth time.
        app.Display().SetClipboardText(std::string(10 * 1024 * 1024, 'x'));
        app.Key('V', false, true);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(RawText(box), "");
        EXPECT_EQ(app.Display().Beeps(), 4);
        // Exactly 32767 bytes fits the limit: the box fills and no beep is added, so the count
        // stays 4.
        app.Display().SetClipboardText(std::string(32767, 'x'));
        app.Key('V', false, true);
    });
    app.Then([&] {
        EXPECT_EQ(GetWindowTextLengthA(app.Control(IDC_TEXT)), 32767);
        EXPECT_EQ(app.Display().Beeps(), 4);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, TheCodePageEdge) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        // Half-width katakana stay one byte each, kanji take two.
        SetWindowTextA(box, Cp932("ｱｲ日").c_str());
        // One byte each for the two half-width katakana plus two for the kanji gives 4.
        EXPECT_EQ(GetWindowTextLengthA(box), 4);
        EXPECT_EQ(RawText(box), "\xb1\xb2\x93\xfa");
        SetFocus(box);
        // The caret is put at byte 4, the end, so the typed text is appended.
        SendMessageA(box, EM_SETSEL, 4, 4);
        // "é" and a character outside the Basic Multilingual Plane have no code page 932 form.
        app.Type("\xc3\xa9\xf0\x9f\x98\x80ｳ");
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        // Each character with no code page 932 form becomes one "?", and the half-width katakana
        // adds one byte: 4 + 2 + 1 = 7.
        EXPECT_EQ(RawText(box), "\xb1\xb2\x93\xfa??\xb3");
        EXPECT_EQ(GetWindowTextLengthA(box), 7);
        // A buffer too small for the whole text gets whole characters only.
        char small[4] = {};
        // A 4-byte buffer leaves room for 3 bytes plus the terminator. The kanji at bytes 2 and 3
        // would need both slots before the terminator, so only the two katakana are copied and 2
        // is returned.
        EXPECT_EQ(GetWindowTextA(box, small, 4), 2);
        EXPECT_EQ(std::string(small), "\xb1\xb2");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, InputMethodCompositionShowsInlineAndCommitsThroughText) {
    TemporaryDrive drive;
    HeadlessApp app;
    RECT caretBefore{};
    std::vector<int> emptyColumns;
    app.Then([&] {
        // Before any edit box has the focus, text input is off.
        EXPECT_FALSE(app.Display().TextInputActive());
        app.ClickCenter(app.Control(IDC_TEXT));
    });
    app.Then([&] {
        EXPECT_EQ(GetFocus(), app.Control(IDC_TEXT));
        EXPECT_TRUE(app.Display().TextInputActive());
        // Kept so the later step can check that the caret rectangle moved down by exactly one
        // line.
        caretBefore = app.Display().TextInputRect();
        // The candidate window goes to the caret: inside the box on the editor's surface.
        platform::win::Window* w = platform::win::Find(app.Control(IDC_TEXT));
        // TextInputRect is in surface coordinates, so the box's client origin on the surface is
        // the reference for the bounds checks.
        const POINT o = platform::win::ClientOriginOnSurface(*w);
        EXPECT_GE(caretBefore.left, o.x);
        EXPECT_LE(caretBefore.left, o.x + w->ClientWidth());
        EXPECT_GE(caretBefore.top, o.y);
        EXPECT_EQ(caretBefore.bottom - caretBefore.top, LineHeightOf(app.Control(IDC_TEXT)));
        // A baseline of inked columns in the empty focused box, left of the 18-column strip
        // excluded, so the composition's drawing can be measured against it.
        emptyColumns = DarkColumns(app.Control(IDC_TEXT), 18);
        Event e;
        e.type = EventType::Composition;
        e.text = "にほん";
        e.compositionCursor = 3;
        app.Display().Push(e);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        // Shown, not yet in the text.
        EXPECT_EQ(RawText(box), "");
        // More than 10 extra dark columns show the composition drawn inline while the box's text
        // is still empty.
        EXPECT_GT(DarkColumns(box, 18).size(), emptyColumns.size() + 10);
        // A Composition event with no text ends the composition. The committed characters then
        // come as ordinary typed text, and only that reaches the box's text.
        Event end;
        end.type = EventType::Composition;
        app.Display().Push(end);
        app.Type("日本");
        app.Key(VK_RETURN);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        EXPECT_EQ(RawText(box), Cp932("日本\r\n"));
        // The caret went down a line, and the candidate window with it.
        EXPECT_EQ(app.Display().TextInputRect().top, caretBefore.top + LineHeightOf(box));
        // Focus elsewhere turns the input method off.
        app.Key(VK_TAB);
    });
    app.Then([&] {
        EXPECT_EQ(GetFocus(), app.Control(IDC_TOP));
        // Tab moved the focus to the single-line box, and text input stays on because that control
        // is an edit box too.
        EXPECT_TRUE(app.Display().TextInputActive());  // another edit box: on again
        SetFocus(app.Control(IDCANCEL));
        // Moving the focus to the Cancel button turns text input off at once, in the same step.
        EXPECT_FALSE(app.Display().TextInputActive());
        // Broken UTF-8 from the input method is replaced.
        SetFocus(app.Control(IDC_TEXT));
        // The incomplete sequence arrives as one "?" after the CR LF that Return added.
        app.Type("\xe6\x97");
    });
    app.Then([&] {
        EXPECT_EQ(platform::Utf8FromCp932(RawText(app.Control(IDC_TEXT))), "日本\r\n?");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

// Tab lands on the single-line box with all of "123" selected, so typing "7" replaces it all.
TEST(EditBox, TabIntoABoxSelectsAllOfIt) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        SetWindowTextA(app.Control(IDC_TOP), "123");
        SetFocus(app.Control(IDC_TEXT));
        app.Key(VK_TAB);
        app.Type("7");
    });
    app.Then([&] {
        EXPECT_EQ(RawText(app.Control(IDC_TOP)), "7");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

namespace {

// "#32768" is the Win32 popup-menu class name. Returns the first window of that class, or null
// when no menu is open.
HWND OpenMenu() {
    for (HWND hwnd : platform::win::AllWindows()) {
        if (platform::win::Find(hwnd)->className == "#32768") return hwnd;
    }
    return nullptr;
}

}  // namespace

TEST(EditBox, TheContextMenuRunsTheChosenCommand) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        SetWindowTextA(box, "abc");
        // Right click at client point (60, 20); the later clicks reuse the same point.
        app.Click(box, 60, 20, MouseButton::Right);
    });
    app.Then([&] {
        EXPECT_NE(OpenMenu(), nullptr);
        // Opening the menu leaves the focus on the box, so the chosen command acts on it.
        EXPECT_EQ(GetFocus(), app.Control(IDC_TEXT));
        app.Key('A');  // すべて選択(&A)
    });
    app.Then([&] {
        EXPECT_EQ(OpenMenu(), nullptr);
        // The menu closed after its letter was pressed, and Select All gave bytes 0 to 3.
        EXPECT_EQ(Selection(app.Control(IDC_TEXT)), (std::pair<DWORD, DWORD>{0, 3}));
        app.Click(app.Control(IDC_TEXT), 60, 20, MouseButton::Right);
    });
    app.Then([&] { app.Key('T'); });  // 切り取り(&T)
    app.Then([&] {
        EXPECT_EQ(RawText(app.Control(IDC_TEXT)), "");
        // Cut leaves the box empty and puts "abc" on the clipboard.
        EXPECT_EQ(app.Display().clipboard, "abc");
        app.Click(app.Control(IDC_TEXT), 60, 20, MouseButton::Right);
    });
    app.Then([&] { app.Key('U'); });  // 元に戻す(&U)
    app.Then([&] {
        // Undo brings the text back, and the paste step below shows it brought the 0..3 selection
        // back too.
        EXPECT_EQ(RawText(app.Control(IDC_TEXT)), "abc");
        app.Click(app.Control(IDC_TEXT), 60, 20, MouseButton::Right);
    });
    app.Then([&] { app.Key('P'); });  // 貼り付け(&P), over the restored selection
    app.Then([&] {
        EXPECT_EQ(RawText(app.Control(IDC_TEXT)), "abc");
        // Pasting the clipboard's "abc" over the restored "abc" selection leaves the same text,
        // with the caret at 3 and nothing selected.
        EXPECT_EQ(Selection(app.Control(IDC_TEXT)), (std::pair<DWORD, DWORD>{3, 3}));
        app.Click(app.Control(IDC_TEXT), 60, 20, MouseButton::Right);
    });
    // Nothing selected: cut is grayed and its letter does nothing; Esc closes the menu.
    app.Then([&] { app.Key('T'); });
    app.Then([&] {
        EXPECT_EQ(RawText(app.Control(IDC_TEXT)), "abc");
        // Escape is pressed only if the grayed item left the menu open.
        if (OpenMenu()) app.Key(VK_ESCAPE);
    });
    app.Then([&] {
        EXPECT_EQ(OpenMenu(), nullptr);
        // The menu is shut, so this Escape goes to the editor.
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, TheScrollBarOnTheLeftScrollsTheLines) {
    TemporaryDrive drive;
    HeadlessApp app;
    std::string text;
    // Forty lines that each end in CR LF make 41 lines, the last one empty. Hence the 41 in the
    // layout and the last top line of 41 - visible.
    for (int i = 0; i < 40; ++i) text += "line " + std::to_string(i) + "\r\n";
    LRESULT visible = 0;
    auto box = [&] { return app.Control(IDC_TEXT); };
    RECT client{};
    app.Then([&] {
        SetWindowTextA(box(), text.c_str());
        GetClientRect(box(), &client);
        // The whole lines that fit: for a 200-pixel client and 16-pixel lines, (200 - 1) / 16 =
        // 12.
        visible = (client.bottom - 1) / LineHeightOf(box());
        EXPECT_EQ(FirstVisibleLine(box()), 0);
        // x = 8 lies in the bar on the left, and 8 above the bottom is inside its down arrow,
        // which scrolls one line.
        app.Click(box(), 8, client.bottom - 8);  // down arrow
    });
    app.Then([&] {
        EXPECT_EQ(FirstVisibleLine(box()), 1);
        // A click in the track below the thumb scrolls a page of visible lines: from 1 to 1 +
        // visible.
        app.Click(box(), 8, client.bottom - 24);  // the track below the thumb
    });
    app.Then([&] {
        EXPECT_EQ(FirstVisibleLine(box()), 1 + visible);
        // The up arrow takes one line back, leaving visible.
        app.Click(box(), 8, 8);  // up arrow
    });
    app.Then([&] {
        EXPECT_EQ(FirstVisibleLine(box()), visible);
        Event wheel;
        wheel.type = EventType::MouseWheel;
        wheel.window = platform::win::TopLevelOf(box())->native;
        // One wheel step down scrolls 3 lines, so the check is visible + 3.
        wheel.wheel = -1;
        SetFocus(box());
        app.Display().Push(wheel);
    });
    app.Then([&] {
        EXPECT_EQ(FirstVisibleLine(box()), visible + 3);
        // Dragging the thumb to the bottom shows the last lines.
        const platform::controls::edit::ScrollBarLayout bar = platform::controls::edit::LayOutScrollBar(
            RECT{0, 0, 17, client.bottom}, static_cast<std::size_t>(visible + 3), static_cast<std::size_t>(visible),
            41);
        app.MouseDown(box(), 8, bar.thumb.top + 2);
        Event move;
        move.type = EventType::MouseMove;
        move.window = platform::win::TopLevelOf(box())->native;
        const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box()));
        move.x = o.x + 8;
        // The drag goes 50 pixels past the client bottom, beyond the end of the bar, which settles
        // on the last page.
        move.y = o.y + client.bottom + 50;
        app.Display().Push(move);
        app.MouseUp(box(), 8, client.bottom + 50);
    });
    app.Then([&] {
        EXPECT_EQ(FirstVisibleLine(box()), 41 - visible);
        // Moving the caret to the start brings the first line back into view.
        app.Key(VK_HOME, false, true);
    });
    app.Then([&] {
        EXPECT_EQ(FirstVisibleLine(box()), 0);
        app.Key(VK_NEXT);
    });
    app.Then([&] {
        EXPECT_EQ(SendMessageA(box(), platform::controls::edit::EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), visible);
        // Ctrl+End takes the caret to the empty last line, and the view scrolls back to the last
        // page.
        app.Key(VK_END, false, true);
    });
    app.Then([&] {
        EXPECT_EQ(FirstVisibleLine(box()), 41 - visible);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, TextIsRightAlignedBesideALeftScrollBarAndTheBorderIsSunken) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        // The sunken look comes from WS_EX_CLIENTEDGE, and the plain WS_BORDER is absent.
        EXPECT_TRUE(GetWindowLongA(box, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        EXPECT_FALSE(GetWindowLongA(box, GWL_STYLE) & WS_BORDER);
        EXPECT_TRUE(GetWindowLongA(app.Control(IDC_TOP), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
        SetWindowTextA(box, "ab");
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        RECT client;
        GetClientRect(box, &client);
        const std::vector<int> columns = DarkColumns(box, 18);
        ASSERT_FALSE(columns.empty());
        // Right alignment puts the first inked column past the middle and the last within 8 pixels
        // of the right edge.
        EXPECT_GT(columns.front(), client.right / 2);  // the text hugs the right edge
        EXPECT_GE(columns.back(), client.right - 8);
        // The scroll bar's up arrow on the left, and the sunken edge around the client area.
        EXPECT_EQ(HeadlessApp::PixelAt(box, 8, 3) & 0xFFFFFF,
                  platform::gdi::PixelFromColorRef(GetSysColor(COLOR_BTNFACE)) & 0xFFFFFF);
        // PixelAt takes points outside the client area. The edge is two pixels: shadow at -2 and
        // dark shadow at -1.
        EXPECT_EQ(HeadlessApp::PixelAt(box, -2, -2) & 0xFFFFFF,
                  platform::gdi::PixelFromColorRef(GetSysColor(COLOR_BTNSHADOW)) & 0xFFFFFF);
        EXPECT_EQ(HeadlessApp::PixelAt(box, -1, -1) & 0xFFFFFF,
                  platform::gdi::PixelFromColorRef(GetSysColor(COLOR_3DDKSHADOW)) & 0xFFFFFF);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, MouseSelectsByDragAndWordsByDoubleClick) {
    TemporaryDrive drive;
    HeadlessApp app;
    auto box = [&] { return app.Control(IDC_TOP); };
    app.Then([&] {
        SetWindowTextA(box(), "foo bar");
        RECT client;
        GetClientRect(box(), &client);
        // The drag runs from x = 1 to the last client column across "foo bar" and selects all 7
        // bytes. It also gives the box the focus, as the next step checks.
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
        EXPECT_EQ(GetFocus(), box());
        EXPECT_EQ(Selection(box()), (std::pair<DWORD, DWORD>{0, 7}));
        // A double click on "foo" picks that word.
        const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box()));
        Event down;
        down.type = EventType::MouseDown;
        down.window = platform::win::TopLevelOf(box())->native;
        down.x = o.x + 4;
        down.y = o.y + 5;
        // clicks = 2 marks a double click. The same event, turned into MouseUp, releases it at the
        // same point, 4 pixels into "foo".
        down.clicks = 2;
        app.Display().Push(down);
        down.type = EventType::MouseUp;
        app.Display().Push(down);
    });
    app.Then([&] {
        // The double click selected the word "foo", bytes 0 to 3.
        EXPECT_EQ(Selection(box()), (std::pair<DWORD, DWORD>{0, 3}));
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, TheCaretBlinksOnlyInTheFocusedBox) {
    TemporaryDrive drive;
    HeadlessApp app;
    // Reads the box's pixel at the caret rectangle's left edge, halfway down. The surface
    // coordinates are turned into client ones by subtracting the box's origin.
    auto caretPixel = [&] {
        HWND box = app.Control(IDC_LEFT);
        const RECT r = app.Display().TextInputRect();
        const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box));
        return HeadlessApp::PixelAt(box, r.left - o.x, (r.top + r.bottom) / 2 - o.y);
    };
    bool first = false;
    app.Then([&] {
        SetWindowTextA(app.Control(IDC_LEFT), "");
        SetFocus(app.Control(IDC_LEFT));
    });
    app.Then([&] {
        // Right after the box takes the focus, the caret is drawn, so the sample is dark.
        first = IsDark(caretPixel());
        EXPECT_TRUE(first);
    });
    app.Then([&] { EXPECT_NE(IsDark(caretPixel()), first); });  // half a second later
    // A further step flips the caret back to its first state.
    app.Then([&] { EXPECT_EQ(IsDark(caretPixel()), first); });
    app.Then([&] { SetFocus(app.Control(IDCANCEL)); });
    app.Then([&] {
        // No caret in a box without the focus, however long one waits.
        HWND box = app.Control(IDC_LEFT);
        // The text is empty and skipLeft is 0, so any dark pixel in the client area would have
        // been the caret.
        EXPECT_TRUE(DarkColumns(box).empty());
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

namespace {

// A parent that writes down the notifications its edit box sends.
class RecordingParent : public platform::win::WindowClass {
public:
    // Stays null until the test points it at its vector; until then WM_COMMAND is passed on
    // without being recorded.
    std::vector<WORD>* codes = nullptr;
    LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        // For WM_COMMAND from a control, HIWORD(wParam) is the notification code. Every message
        // still goes on to DefWindowProcA.
        if (message == WM_COMMAND && codes) codes->push_back(HIWORD(wParam));
        return DefWindowProcA(hwnd, message, wParam, lParam);
    }
};

}  // namespace

TEST(EditBox, NotificationsReachTheParent) {
    TemporaryDrive drive;
    HeadlessApp app;
    std::vector<WORD> codes;
    app.Then([&] {
        // The parent class is moved into the create parameters, which take ownership of it.
        auto parentClass = std::make_unique<RecordingParent>();
        parentClass->codes = &codes;
        platform::win::CreateParams p;
        p.className = "RecordingParent";
        p.style = WS_POPUP | WS_VISIBLE;
        p.rect = RECT{0, 0, 200, 100};
        p.classProc = std::move(parentClass);
        HWND parent = platform::win::CreateWindowFromParams(std::move(p));
        // Runs once for a single-line box (style 0) and once for a multi-line one.
        for (DWORD style : {DWORD{0}, ES_MULTILINE}) {
            SCOPED_TRACE(style);
            platform::win::CreateParams c;
            c.className = "Edit";
            c.style = WS_CHILD | WS_VISIBLE | style;
            c.rect = RECT{0, 0, 100, 40};
            c.parent = parent;
            c.id = 77;
            c.classProc = platform::controls::CreateEditClass(c.style);
            HWND edit = platform::win::CreateWindowFromParams(std::move(c));
            // Cleared after the edit is created, so only the notifications from the steps below
            // are compared.
            codes.clear();
            SetFocus(edit);
            SetWindowTextA(edit, "x");
            SendMessageA(edit, EM_LIMITTEXT, 2, 0);
            SendMessageA(edit, EM_SETSEL, 1, 1);
            // With a limit of 2 and the caret after "x", "y" fills the box and sends EN_UPDATE and
            // EN_CHANGE. Then "z" does not fit and sends only EN_MAXTEXT.
            SendMessageA(edit, WM_CHAR, 'y', 0);
            SendMessageA(edit, WM_CHAR, 'z', 0);
            SetFocus(nullptr);
            // A multi-line box doesn't report WM_SETTEXT as a change.
            std::vector<WORD> expected = {EN_SETFOCUS, EN_UPDATE};
            // Expected order: EN_SETFOCUS, then EN_UPDATE from SetWindowTextA (plus EN_CHANGE for
            // the single-line box), then the "y" pair, EN_MAXTEXT for "z", and EN_KILLFOCUS when
            // the focus is cleared.
            if (style == 0) expected.push_back(EN_CHANGE);
            for (WORD code : {EN_UPDATE, EN_CHANGE, EN_MAXTEXT, EN_KILLFOCUS}) expected.push_back(code);
            EXPECT_EQ(codes, expected);
            DestroyWindow(edit);
        }
        DestroyWindow(parent);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, TheTestHookWritesEveryBoxWhenTheProgramEnds) {
    TemporaryDrive drive;
    const auto dump = drive.Path() / "dump.txt";
    // The variable is set before the app exists and removed only after the inner scope has
    // destroyed it, so the dump has been written before it is read.
    setenv("KOMALORE_TEST_DUMP", dump.c_str(), 1);
    {
        HeadlessApp app;
        app.Then([&] {
            app.ClickCenter(app.Control(IDC_TEXT));
            app.Type("こんにちは");
            app.Key(VK_RETURN);
            app.Type("世界");
        });
        app.Then([&] { app.Key(VK_ESCAPE); });
        app.Run();
    }
    unsetenv("KOMALORE_TEST_DUMP");
    std::ifstream in(dump);
    std::stringstream s;
    s << in.rdbuf();
    const std::string lines = s.str();
    // On failure the whole dump is printed, so a mismatch shows everything the hook wrote.
    EXPECT_NE(lines.find("1009 82b182f182c982bf82cd0d0a90a28a45\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("1010 30\n"), std::string::npos) << lines;
    EXPECT_NE(lines.find("1012 3135\n"), std::string::npos) << lines;
}

TEST(EditBox, RepaintingOnlyTheEditedLinesLeavesNothingStale) {
    TemporaryDrive drive;
    HeadlessApp app;
    std::vector<platform::Pixel> typed;
    auto pixels = [&] {
        HWND box = app.Control(IDC_TEXT);
        RECT client;
        GetClientRect(box, &client);
        std::vector<platform::Pixel> out;
        for (int y = 0; y < client.bottom; ++y) {
            for (int x = 0; x < client.right; ++x) out.push_back(HeadlessApp::PixelAt(box, x, y));
        }
        return out;
    };
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        // The caret is placed at byte 2, just after the first kanji.
        SetWindowTextA(box, Cp932("一行目\r\n二行目").c_str());
        SetFocus(box);
        SendMessageA(box, EM_SETSEL, 2, 2);
        // After the typing, Backspace removes "!", Shift+Left selects the 2-byte kanji before it,
        // and "x" replaces that kanji.
        app.Type("abc日本!");
        app.Key(VK_BACK);
        app.Key(VK_LEFT, true);
        app.Type("x");
    });
    app.Then([&] {
        EXPECT_EQ(RawText(app.Control(IDC_TEXT)), Cp932("一abc日x行目\r\n二行目"));
        // Painted again whole, at once (before the caret blinks), the box looks the same.
        typed = pixels();
        InvalidateRect(app.Control(IDC_TEXT), nullptr, FALSE);
        // The whole box is invalidated and painted directly. An equal snapshot shows the
        // edited-line repaints left no stale pixels; this is done before the caret blinks.
        platform::win::Deliver(app.Control(IDC_TEXT), WM_PAINT, 0, 0);
        EXPECT_TRUE(pixels() == typed);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, LongLinesScrollSidewaysToKeepTheCaretInView) {
    // Each control gets a fresh drive and app, so the two runs share no state.
    for (int id : {IDC_TOP, IDC_TEXT}) {
        SCOPED_TRACE(id);
        TemporaryDrive drive;
        HeadlessApp app;
        // The caret's left edge must fall inside the box's client area, both in surface
        // coordinates.
        auto caretInside = [&] {
            HWND box = app.Control(id);
            const RECT caret = app.Display().TextInputRect();
            const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box));
            RECT client;
            GetClientRect(box, &client);
            EXPECT_GE(caret.left, o.x);
            EXPECT_LT(caret.left, o.x + client.right);
        };
        app.Then([&] {
            SetWindowTextA(app.Control(id), "");
            SetFocus(app.Control(id));
            // Forty digits are typed so that the line runs long; the next step checks that all 40
            // bytes went in.
            app.Type("0123456789012345678901234567890123456789");
        });
        app.Then([&] {
            EXPECT_EQ(GetWindowTextLengthA(app.Control(id)), 40);
            caretInside();
            app.Key(VK_HOME);
        });
        app.Then([&] {
            caretInside();
            app.Key(VK_END);
        });
        app.Then([&] {
            caretInside();
            app.Key(VK_ESCAPE);
        });
        app.Run();
    }
}

TEST(EditBox, TheMenuKeyOpensTheContextMenuAtTheCaret) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        SetWindowTextA(app.Control(IDC_TOP), "42");
        SetFocus(app.Control(IDC_TOP));
        app.Key(VK_APPS);
    });
    app.Then([&] {
        HWND menu = OpenMenu();
        ASSERT_NE(menu, nullptr);
        // Just below the caret.
        RECT r;
        GetWindowRect(menu, &r);
        // The caret's bottom-left corner in surface coordinates. Adding the top-level window's
        // origin gives screen coordinates, and the menu's top-left must equal them.
        POINT caret{app.Display().TextInputRect().left, app.Display().TextInputRect().bottom};
        platform::win::Window* top = platform::win::TopLevelOf(app.Control(IDC_TOP));
        EXPECT_EQ(r.left, top->rect.left + caret.x);
        EXPECT_EQ(r.top, top->rect.top + caret.y);
        // The "A" item selects all of "42", bytes 0 to 2.
        app.Key('A');
    });
    app.Then([&] {
        EXPECT_EQ(Selection(app.Control(IDC_TOP)), (std::pair<DWORD, DWORD>{0, 2}));
        // Shift+F10 opens the same menu.
        app.Key(VK_F10, true);
    });
    app.Then([&] {
        EXPECT_NE(OpenMenu(), nullptr);
        app.Key(VK_ESCAPE);
    });
    app.Then([&] {
        EXPECT_EQ(OpenMenu(), nullptr);
        // Closing the menu with Escape leaves the text as it was.
        EXPECT_EQ(RawText(app.Control(IDC_TOP)), "42");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, RightToLeftReadingPutsTheCaretAfterATrailingNeutralOnTheLeft) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        SetFocus(app.Control(IDC_TEXT));
        app.Type("abc日本!");
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box));
        const int caretX = app.Display().TextInputRect().left - o.x;
        // The caret is drawn too; the text's own columns lie right of it, and "!" (shown
        // leftmost, before "abc") ends right where the caret stands.
        std::vector<int> columns = DarkColumns(box, 18);
        // The caret's own column is dropped, so only the text's ink is left to compare with the
        // caret position.
        columns.erase(std::remove(columns.begin(), columns.end(), caretX), columns.end());
        ASSERT_FALSE(columns.empty());
        EXPECT_GT(columns.front(), caretX);
        // The leftmost ink starts no more than 4 pixels right of the caret.
        EXPECT_LE(columns.front(), caretX + 4);
        // Home goes to logical position 0, before "a": right of the "!".
        app.Key(VK_HOME);
    });
    app.Then([&] {
        HWND box = app.Control(IDC_TEXT);
        const POINT o = platform::win::ClientOriginOnSurface(*platform::win::Find(box));
        const RECT caret = app.Display().TextInputRect();
        EXPECT_EQ(Selection(box), (std::pair<DWORD, DWORD>{0, 0}));
        HDC dc = GetDC(box);
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(box, WM_GETFONT, 0, 0)));
        SIZE bang{};
        GetTextExtentPoint32A(dc, "!", 1, &bang);
        SIZE all{};
        // "abc日本!" is 8 code page 932 bytes: 3 + 2 + 2 + 1.
        GetTextExtentPoint32A(dc, Cp932("abc日本!").c_str(), 8, &all);
        ReleaseDC(box, dc);
        RECT client;
        GetClientRect(box, &client);
        // Right-aligned: the line spans [right - width, right); "a" starts one "!" in.
        const int lineLeft = client.right - 2 - all.cx;
        // At logical position 0 the caret sits just right of the "!", so it is one "!" width in
        // from the line's left end.
        EXPECT_EQ(caret.left - o.x, lineLeft + bang.cx);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(EditBox, OutOfRangeMessagesAreQuietlyClamped) {
    TemporaryDrive drive;
    HeadlessApp app;
    app.Then([&] {
        namespace em = platform::controls::edit;
        HWND box = app.Control(IDC_TEXT);
        SetWindowTextA(box, Cp932("日本\r\nab").c_str());
        // Offsets past the end clamp to the text length: "日本\r\nab" is 2 + 2 + 2 + 2 = 8 bytes.
        SendMessageA(box, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
        EXPECT_EQ(Selection(box), (std::pair<DWORD, DWORD>{8, 8}));
        SendMessageA(box, EM_SETSEL, 1, 5);  // inside a kanji, and between CR and LF
        // 1 falls inside the first kanji and snaps back to 0. 5 falls between CR (4) and LF (5)
        // and snaps back to 4.
        EXPECT_EQ(Selection(box), (std::pair<DWORD, DWORD>{0, 4}));
        SendMessageA(box, EM_SETSEL, static_cast<WPARAM>(-1), 3);
        // A start of -1 drops the selection and keeps the caret where the previous one ended, at
        // 4; the end value 3 is not used.
        EXPECT_EQ(Selection(box), (std::pair<DWORD, DWORD>{4, 4}));
        // A line index past the last line gives -1.
        EXPECT_EQ(SendMessageA(box, em::EM_LINEINDEX, 1000000, 0), -1);
        EXPECT_EQ(SendMessageA(box, em::EM_LINEINDEX, 1, 0), 6);
        // A character index past the end maps to the last line, 1.
        EXPECT_EQ(SendMessageA(box, em::EM_LINEFROMCHAR, 0x7FFFFFFF, 0), 1);
        EXPECT_EQ(SendMessageA(box, em::EM_LINELENGTH, 0, 0), 4);
        EXPECT_EQ(SendMessageA(box, em::EM_GETLINECOUNT, 0, 0), 2);
        // 0xFFFF is sent as the thumb position; with both lines visible there is no range to move
        // in.
        SendMessageA(box, WM_VSCROLL, MAKELONG(em::SB_THUMBTRACK, 0xFFFF), 0);
        EXPECT_EQ(FirstVisibleLine(box), 0);  // two lines fit: nothing to scroll
        // The most extreme line counts both ways still leave the top line at 0.
        SendMessageA(box, em::EM_LINESCROLL, static_cast<WPARAM>(INT_MIN), INT_MIN);
        SendMessageA(box, em::EM_LINESCROLL, static_cast<WPARAM>(INT_MAX), INT_MAX);
        EXPECT_EQ(FirstVisibleLine(box), 0);
        // NUL, DEL, a lone surrogate, a value just past the last Unicode code point and all-ones
        // bits: none of these changes the text.
        for (WPARAM c : {WPARAM{0}, WPARAM{0x7F}, WPARAM{0xD800}, WPARAM{0x110000}, ~WPARAM{0}})
            SendMessageA(box, WM_CHAR, c, 0);
        EXPECT_EQ(RawText(box), Cp932("日本\r\nab"));
        char one[1] = {'x'};
        // A one-byte buffer only has room for the terminator, so 0 is returned and the "x" is
        // overwritten with "\0".
        EXPECT_EQ(GetWindowTextA(box, one, 1), 0);
        EXPECT_EQ(one[0], '\0');
        // A null lParam means no replacement text, and the box is left as it was.
        SendMessageA(box, EM_REPLACESEL, TRUE, 0);  // no text at all
        EXPECT_EQ(RawText(box), Cp932("日本\r\nab"));
    });
    app.Then([&] { app.Key(VK_ESCAPE); });
    app.Run();
}
