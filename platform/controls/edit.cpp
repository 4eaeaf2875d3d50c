// Edit boxes: single-line and multi-line text with a caret, a selection, the clipboard, undo,
// a context menu, the input method's composition, and (multi-line) a vertical scroll bar.
//
// The text is kept in Unicode with CR LF between lines; the ANSI messages convert to and from
// code page 932 at the edge. Each line is laid out once (FriBidi order and advances) and kept
// until an edit touches it, so a paint costs only the lines it shows.
//
// The file is long because it is one class: the box's window procedure and the state every
// message reads (model, layouts, scrolling, caret, composition, scroll bar press). The pieces
// that stand alone live beside it: the text model (edit_model), line layout (edit_bidi) and the
// scroll bar's geometry and drawing (edit_scrollbar).
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/base/codepage.h"
#include "platform/controls/controls.h"
#include "platform/controls/edit_bidi.h"
#include "platform/controls/edit_messages.h"
#include "platform/controls/edit_model.h"
#include "platform/controls/edit_scrollbar.h"
#include "platform/controls/text_access.h"
#include "platform/gdi/gdi_internal.h"
#include "platform/windows/window_events.h"
#include "platform/windows/window_internal.h"

namespace platform::controls {

namespace {

using edit::Command;
using edit::EditResult;
using edit::LineLayout;
using edit::ScrollPart;

// Insets of the text from the text area: TextRect takes kMarginX off the left and right and
// kMarginY off the top only, so with a 100 px wide text area the lines get 96 px.
constexpr int kMarginX = 2;
constexpr int kMarginY = 1;
// Timer ids that OnTimer tells apart; WM_DESTROY kills both, so no tick reaches the box after it
// is gone.
constexpr UINT_PTR kCaretTimer = 1;
constexpr UINT_PTR kScrollRepeatTimer = 2;
// Half a blink: each caret tick flips caretOn_, so the caret shows for 530 ms and hides for 530
// ms.
constexpr UINT kCaretBlinkMs = 530;
// Delay before a held scroll bar arrow or page area first repeats; OnTimer then resets the same
// timer to kScrollRepeatMs, so later steps come every 50 ms.
constexpr UINT kScrollFirstRepeatMs = 350;
constexpr UINT kScrollRepeatMs = 50;
// The longest composition shown: more than any box holds by default.
constexpr std::size_t kLongestComposition = 32767;

// How a stretch of a line is drawn.
enum class PaintKind { Plain, Selected, Composition, Clause };

// Test hook, only in builds with tests or benchmarks: with KOMALORE_TEST_DUMP naming a file,
// every edit box appends "<id> <hex bytes of its code page 932 text>" to it when it is destroyed,
// so that a test driving the real program from outside can read what was typed.
#ifdef KOMALORE_TEST_HOOKS
void DumpTextForTests(int id, const std::string& cp932) {
    // With the variable unset or empty, nothing is written.
    const char* path = std::getenv("KOMALORE_TEST_DUMP");
    if (!path || !*path) return;
    // Opened for appending, so each box destroyed during a run adds its own line.
    std::FILE* f = std::fopen(path, "a");
    if (!f) return;
    std::fprintf(f, "%d ", id);
    // Each byte becomes two lowercase hex digits: the bytes 0x41 0x42 give "4142".
    for (unsigned char c : cp932) std::fprintf(f, "%02x", c);
    std::fprintf(f, "\n");
    std::fclose(f);
}
#endif

// The edit box. Proc routes every message into the shared state below. TextAccess gives outside
// readers the text in model positions. The private LineGeometry base is passed as *this to
// model_.Apply, so the model asks CaretX, PositionAtX and PageLines for caret movement.
class EditClass : public win::WindowClass, public TextAccess, private edit::LineGeometry {
public:
    // Single- or multi-line is fixed here from the creation style; changing ES_MULTILINE later
    // doesn't change the model.
    explicit EditClass(DWORD style) : model_((style & ES_MULTILINE) != 0) {}

    LRESULT Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override {
        // Recorded on every message, because the helpers read hwnd_ and not a parameter.
        hwnd_ = hwnd;
        switch (message) {
            case WM_CREATE:
                // The window's creation text becomes the model's text. One empty layout slot per
                // line means Layout builds each line only when it is first needed.
                model_.SetText(win::WindowText(hwnd));
                layouts_.assign(model_.LineCount(), nullptr);
                return 0;
            case WM_DESTROY:
#ifdef KOMALORE_TEST_HOOKS
                // The text is written out before the timers and text input are stopped.
                DumpTextForTests(GetDlgCtrlID(hwnd), EncodeCp932(model_.Text()));
#endif
                KillTimer(hwnd, kCaretTimer);
                KillTimer(hwnd, kScrollRepeatTimer);
                // Text input is only stopped when this box had the focus, so another box's input
                // method stays on.
                if (focused_) StopTextInput();
                return 0;
            // lParam may be null; DialogCode then returns the base codes without Return.
            case WM_GETDLGCODE: return DialogCode(reinterpret_cast<const MSG*>(lParam));
            case WM_SETTEXT: {
                const char* text = reinterpret_cast<const char*>(lParam);
                // A null string sets an empty text.
                model_.SetText(DecodeCp932(text ? text : ""));
                layouts_.assign(model_.LineCount(), nullptr);
                // The view goes back to the first line and the left edge. The version bump stops
                // ComposedLayout from reusing a line built from the old text. Any composition is
                // dropped.
                firstLine_ = 0;
                scrollX_ = 0;
                ++textVersion_;
                EndComposition();
                Notify(EN_UPDATE);
                // The platform's multi-line box doesn't report a change made through WM_SETTEXT.
                if (!model_.Multiline()) Notify(EN_CHANGE);
                // true tells the listener the change came through WM_SETTEXT; Edited passes false
                // for edits.
                if (win::WindowListener* listener = win::Listener()) listener->ContentChanged(hwnd, true);
                SelectionMoved();
                return TRUE;
            }
            case WM_GETTEXT: {
                char* buffer = reinterpret_cast<char*>(lParam);
                // Without a buffer or with a zero size nothing is written and 0 is returned.
                if (!buffer || wParam == 0) return 0;
                // The buffer size is clamped to INT_MAX before it is narrowed to int.
                return win::CopyTextOut(EncodeCp932(model_.Text()), buffer,
                                        static_cast<int>(std::min<WPARAM>(wParam, INT_MAX)));
            }
            // Counted with ByteOffsetOf over the whole text, in the same units that EM_GETSEL and
            // EM_LINEINDEX report.
            case WM_GETTEXTLENGTH: return static_cast<LRESULT>(edit::ByteOffsetOf(model_.Text(), model_.Text().size()));
            case WM_SETFONT:
                // lParam is passed as 0, so the default procedure doesn't redraw; SelectionMoved
                // below invalidates the box instead. The default procedure keeps the handle, which
                // Font() reads back through WM_GETFONT.
                DefWindowProcA(hwnd, message, wParam, 0);
                // Every cached layout is dropped, since advances depend on the font.
                layouts_.assign(model_.LineCount(), nullptr);
                ++textVersion_;
                SelectionMoved();
                return 0;
            case EM_GETSEL: {
                // Positions in model units, converted to byte offsets for the caller.
                const auto [s, e] = model_.Selection();
                const std::size_t sb = edit::ByteOffsetOf(model_.Text(), s);
                // The end is found by counting only the selected span after the start, so the text
                // before the start isn't scanned twice.
                const std::size_t eb = sb + edit::ByteOffsetOf(std::u32string_view(model_.Text()).substr(s), e - s);
                // Either out-pointer may be null.
                if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(sb);
                if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(eb);
                // The packed result saturates each half at 0xFFFF: a selection starting at byte
                // 70000 reports 0xFFFF in the low word, and the full values only reach the caller
                // through the pointers.
                return MAKELONG(static_cast<WORD>(std::min<std::size_t>(sb, 0xFFFF)),
                                static_cast<WORD>(std::min<std::size_t>(eb, 0xFFFF)));
            }
            case EM_SETSEL: {
                // Cast through int so that a WPARAM holding -1 becomes -1 and not a huge positive
                // value.
                const long start = static_cast<long>(static_cast<int>(wParam));
                const long end = static_cast<long>(static_cast<int>(lParam));
                // A negative start removes the selection, leaving the caret where it is.
                if (start < 0) {
                    model_.SetSelection(model_.Caret(), model_.Caret());
                } else {
                    const std::size_t anchor =
                        edit::PositionOfByteOffset(model_.Text(), static_cast<std::size_t>(start));
                    // A negative end selects to the end of the text. Start is the anchor and end
                    // the caret, so start 10 and end 2 selects bytes 2 to 10 with the caret at 2.
                    const std::size_t caret = end < 0
                        ? model_.Text().size()
                        : edit::PositionOfByteOffset(model_.Text(), static_cast<std::size_t>(end));
                    model_.SetSelection(anchor, caret);
                }
                SelectionMoved();
                return 0;
            }
            case EM_REPLACESEL: {
                const char* text = reinterpret_cast<const char*>(lParam);
                // A refused insertion beeps and notifies through Edited. With wParam false the
                // undo record is dropped afterwards, so this replacement can't be undone.
                Edited(model_.ReplaceSelection(DecodeCp932(text ? text : "")));
                if (!wParam) model_.ForgetUndo();
                return 0;
            }
            case EM_LIMITTEXT: model_.SetLimit(static_cast<std::size_t>(wParam)); return 0;
            case EM_GETLIMITTEXT: return static_cast<LRESULT>(model_.Limit());
            case EM_CANUNDO: return model_.CanUndo() ? TRUE : FALSE;
            case EM_UNDO:
            // TRUE only when the undo really changed the text.
            case WM_UNDO: return Edited(model_.Undo() ? EditResult::Changed : EditResult::Unchanged) ? TRUE : FALSE;
            case edit::EM_EMPTYUNDOBUFFER: model_.ForgetUndo(); return 0;
            case edit::EM_GETMODIFY: return model_.Modified() ? TRUE : FALSE;
            case edit::EM_SETMODIFY: model_.SetModified(wParam != 0); return 0;
            case edit::EM_GETLINECOUNT: return static_cast<LRESULT>(model_.LineCount());
            case edit::EM_LINEINDEX: {
                const int asked = static_cast<int>(wParam);
                // A negative line asks for the caret's line; a line past the last one returns -1.
                const std::size_t line = asked < 0 ? model_.LineOf(model_.Caret()) : static_cast<std::size_t>(asked);
                if (line >= model_.LineCount()) return -1;
                return static_cast<LRESULT>(edit::ByteOffsetOf(model_.Text(), model_.LineStart(line)));
            }
            case edit::EM_LINEFROMCHAR: {
                const int asked = static_cast<int>(wParam);
                const std::size_t p = asked < 0
                    ? model_.Caret()
                    : edit::PositionOfByteOffset(model_.Text(), static_cast<std::size_t>(asked));
                // A negative offset asks for the caret's line.
                return static_cast<LRESULT>(model_.LineOf(p));
            }
            case edit::EM_LINELENGTH: {
                const int asked = static_cast<int>(wParam);
                const std::size_t p = asked < 0
                    ? model_.Caret()
                    : edit::PositionOfByteOffset(model_.Text(), static_cast<std::size_t>(asked));
                // SIZE_MAX counts the whole line, so the result is the byte length of the line
                // that holds p.
                return static_cast<LRESULT>(edit::ByteOffsetOf(model_.LineText(model_.LineOf(p)), SIZE_MAX));
            }
            case edit::EM_GETFIRSTVISIBLELINE: return static_cast<LRESULT>(firstLine_);
            case edit::EM_LINESCROLL:
                // Horizontal scrolling is in average character widths: 3 columns with 6 px
                // characters add 18 px. The clamp to half of INT_MAX keeps later sums with caret x
                // values from overflowing. ScrollCaretIntoView isn't run here, so the offset stays
                // until the next selection change.
                scrollX_ = static_cast<int>(std::clamp<long long>(
                    scrollX_ + static_cast<long long>(static_cast<int>(wParam)) * AverageCharWidth(), -(INT_MAX / 2),
                    INT_MAX / 2));
                // The line count is added to the top line and clamped by ScrollTo.
                ScrollTo(static_cast<long>(firstLine_) + static_cast<long>(lParam));
                InvalidateRect(hwnd, nullptr, FALSE);
                return TRUE;
            case edit::EM_SCROLL: {
                const std::size_t before = firstLine_;
                VerticalScroll(static_cast<UINT>(wParam), 0);
                return MAKELONG(static_cast<WORD>(static_cast<long>(firstLine_) - static_cast<long>(before)), TRUE);
            }
            case edit::EM_SCROLLCARET:
                // ScrollCaretIntoView only changes the scroll fields, so the repaint is requested
                // here.
                ScrollCaretIntoView();
                InvalidateRect(hwnd, nullptr, FALSE);
                return TRUE;
            case WM_CUT: RunCommand(Command::Cut); return 0;
            case WM_COPY: RunCommand(Command::Copy); return 0;
            case WM_PASTE: RunCommand(Command::Paste); return 0;
            case WM_CLEAR:
                // With no selection, WM_CLEAR changes nothing and only refreshes the caret through
                // the Unchanged path.
                Edited(model_.HasSelection() ? model_.ReplaceSelection(U"") : EditResult::Unchanged);
                return 0;
            case WM_VSCROLL: VerticalScroll(LOWORD(wParam), HIWORD(wParam)); return 0;
            // The high word is the signed wheel delta.
            case WM_MOUSEWHEEL: OnWheel(static_cast<short>(HIWORD(wParam))); return 0;
            case WM_SETFOCUS: OnSetFocus(); return 0;
            case WM_KILLFOCUS: OnKillFocus(); return 0;
            case WM_TIMER: OnTimer(wParam); return 0;
            case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
            case WM_LBUTTONDOWN:
                // With Shift held, the click extends the selection from the current anchor.
                OnLeftDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), (wParam & MK_SHIFT) != 0, false);
                return 0;
            // A double click selects a word and ignores Shift.
            case WM_LBUTTONDBLCLK: OnLeftDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), false, true); return 0;
            case WM_MOUSEMOVE: OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
            case WM_LBUTTONUP: EndMouse(); return 0;
            case WM_MBUTTONDOWN: OnMiddleDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
            case WM_CAPTURECHANGED:
                // Losing the capture to another window ends any drag or scroll bar press.
                if (reinterpret_cast<HWND>(lParam) != hwnd) EndMouse();
                return 0;
            case WM_CONTEXTMENU: OnContextMenu(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
            // wParam is taken directly as the code point.
            case WM_CHAR: OnChar(static_cast<char32_t>(wParam)); return 0;
            case WM_KEYDOWN:
                // The menu key opens the context menu at the caret; (-1, -1) asks OnContextMenu
                // for that.
                if (wParam == VK_APPS) {
                    OnContextMenu(-1, -1);
                    return 0;
                }
                OnKeyDown(static_cast<UINT>(wParam));
                return 0;
            case WM_SYSKEYDOWN:
                // Shift+F10 opens the context menu at the caret, as the menu key does.
                if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
                    OnContextMenu(-1, -1);
                    return 0;
                }
                // Other system keys go to the default procedure, which keeps Alt key handling.
                return DefWindowProcA(hwnd, message, wParam, lParam);
            case WM_IME_STARTCOMPOSITION:
            // Both a start and an update reread the whole current composition from the window
            // layer.
            case WM_IME_COMPOSITION: OnComposition(); return 0;
            case WM_IME_ENDCOMPOSITION:
                // The composition is cleared and the box repaints without it; the committed text
                // arrives as WM_CHAR.
                EndComposition();
                SelectionMoved();
                return 0;
            // PaintOn paints the background itself; returning 1 stops the default erase from
            // painting over the box first.
            case WM_ERASEBKGND: return 1;
            case WM_PAINT: Paint(); return 0;
            default: return DefWindowProcA(hwnd, message, wParam, lParam);
        }
    }

    // --- Readers beside the program ----------------------------------------------------

    const std::u32string& Content() const override { return model_.Text(); }
    // Positions here are indices into Content(), not the byte offsets that the messages use.
    std::size_t CaretPosition() const override { return model_.Caret(); }
    std::pair<std::size_t, std::size_t> SelectionRange() const override { return model_.Selection(); }

    void Select(std::size_t anchor, std::size_t caret) override {
        // Moves the selection and then, like any move, scrolls the caret into view and repaints.
        model_.SetSelection(anchor, caret);
        SelectionMoved();
    }

    // The range is selected first, so the insertion replaces it. PrepareInsertion fits the UTF-8
    // text to the box's line mode and its remaining room; with no usable result the edit counts as
    // refused.
    bool ReplaceRange(std::size_t start, std::size_t end, std::string_view utf8) override {
        model_.SetSelection(start, end);
        const auto insert = edit::PrepareInsertion(utf8, model_.Multiline(), model_.Room());
        const EditResult result = insert ? model_.ReplaceSelection(*insert) : EditResult::Refused;
        Edited(result);
        // On refusal Edited only beeps, so the selected range is repainted here.
        if (result == EditResult::Refused) SelectionMoved();  // the range stays selected
        return result != EditResult::Refused;
    }

    // The box of the character at a position, in client coordinates. A row above or below the view
    // gives a y outside the client area. The x values come from the caret before and after the
    // character; min and max order them, because in right-to-left text the next caret stands to
    // the left. At a line's end the box has zero width.
    RECT CharacterBox(std::size_t position) override {
        const std::size_t p = model_.ClampPosition(position);
        const std::size_t line = model_.LineOf(p);
        const RECT r = TextRect();
        const int y = r.top + (static_cast<int>(line) - static_cast<int>(firstLine_)) * LineHeight();
        const int x0 = r.left + CaretX(p) - scrollX_;
        const int x1 = p < model_.LineEnd(line) ? r.left + CaretX(p + 1) - scrollX_ : x0;
        return RECT{std::min(x0, x1), y, std::max(x0, x1), y + LineHeight()};
    }

    std::size_t PositionAt(int x, int y) override { return PositionFromPoint(x, y); }

private:
    // --- Styles and geometry ------------------------------------------------------------

    DWORD Style() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_STYLE)); }
    DWORD ExStyle() const { return static_cast<DWORD>(GetWindowLongA(hwnd_, GWL_EXSTYLE)); }
    // Only a multi-line box with WS_VSCROLL gets a scroll bar.
    bool HasScrollBar() const { return model_.Multiline() && (Style() & WS_VSCROLL); }
    bool RightAligned() const { return (ExStyle() & WS_EX_RIGHT) != 0; }
    bool RightToLeft() const { return (ExStyle() & WS_EX_RTLREADING) != 0; }

    RECT Client() const {
        RECT r;
        GetClientRect(hwnd_, &r);
        return r;
    }

    // A strip kScrollBarWidth wide on the right, or on the left with WS_EX_LEFTSCROLLBAR. It is
    // clipped to the client area, so a client narrower than the bar gives a narrower bar, not a
    // negative rectangle.
    RECT ScrollBarRect() const {
        const RECT c = Client();
        if (ExStyle() & WS_EX_LEFTSCROLLBAR)
            return RECT{c.left, c.top, std::min<LONG>(c.right, c.left + edit::kScrollBarWidth), c.bottom};
        return RECT{std::max<LONG>(c.left, c.right - edit::kScrollBarWidth), c.top, c.right, c.bottom};
    }

    // The client area without the scroll bar: where the background and the lines go.
    RECT TextArea() const {
        RECT r = Client();
        if (HasScrollBar()) {
            const RECT bar = ScrollBarRect();
            if (ExStyle() & WS_EX_LEFTSCROLLBAR) r.left = bar.right;
            else r.right = bar.left;
        }
        return r;
    }

    // The text area inside its margins.
    RECT TextRect() const {
        RECT r = TextArea();
        r.left += kMarginX;
        // The right edge never moves left of the left edge, so TextWidth is never negative. The
        // bottom keeps no margin.
        r.right = std::max(r.left, r.right - kMarginX);
        r.top += kMarginY;
        r.bottom = std::max(r.top, r.bottom);
        return r;
    }

    int TextWidth() const {
        const RECT r = TextRect();
        return r.right - r.left;
    }

    fonts::FontInstance* Font() const {
        // The font the default procedure keeps, then the stock system font. With neither laid out
        // this returns nullptr, and Paint draws nothing.
        const HFONT font = reinterpret_cast<HFONT>(DefWindowProcA(hwnd_, WM_GETFONT, 0, 0));
        if (gdi::FontObject* f = gdi::LookupFont(font); f && f->instance) return f->instance.get();
        if (gdi::FontObject* f = gdi::LookupFont(gdi::StockSystemFont()); f && f->instance) return f->instance.get();
        return nullptr;
    }

    int LineHeight() const {
        fonts::FontInstance* font = Font();
        // The fallback keeps LineHeight above zero for the divisions that use it.
        return font && font->Metrics().height > 0 ? font->Metrics().height : 12;
    }

    int AverageCharWidth() const {
        fonts::FontInstance* font = Font();
        // The fallback keeps tab widths and EM_LINESCROLL steps nonzero.
        return font && font->Metrics().aveCharWidth > 0 ? font->Metrics().aveCharWidth : 6;
    }

    // Whole lines that fit, and at least one even when the box is shorter than a line: a 50 px
    // text rectangle with 16 px lines gives 3. A single-line box always gives 1.
    std::size_t VisibleLines() const {
        if (!model_.Multiline()) return 1;
        const RECT r = TextRect();
        return static_cast<std::size_t>(std::max(1, static_cast<int>(r.bottom - r.top) / LineHeight()));
    }

    // The top line at which the last line sits on the bottom row: 10 lines with 3 visible give 7.
    // A text that fits gives 0.
    std::size_t MaxFirstLine() const {
        const std::size_t visible = VisibleLines();
        return model_.LineCount() > visible ? model_.LineCount() - visible : 0;
    }

    // A tab is eight average characters wide. Other characters take the font's advance, or 0 with
    // no font.
    std::unique_ptr<LineLayout> MakeLayout(std::u32string_view text) const {
        fonts::FontInstance* font = Font();
        const int tab = AverageCharWidth() * 8;
        return std::make_unique<LineLayout>(text, RightToLeft(), [font, tab](char32_t c) {
            if (c == U'\t') return tab;
            return font ? font->Advance(c) : 0;
        });
    }

    // Builds a line's layout on first use and keeps it until an edit or font change clears the
    // slot. If the slot count no longer matches the line count, every slot is reset. line must be
    // below LineCount().
    const LineLayout& Layout(std::size_t line) {
        if (layouts_.size() != model_.LineCount()) layouts_.assign(model_.LineCount(), nullptr);
        auto& slot = layouts_[line];
        if (!slot) slot = MakeLayout(model_.LineText(line));
        return *slot;
    }

    // The x of a line's left end, from the text rectangle's left, before horizontal scrolling.
    int LineLeft(int lineWidth) const { return RightAligned() ? TextWidth() - lineWidth : 0; }

    // The x of a position in its line, ignoring any composition; the model uses it for up and down
    // movement.
    int CaretX(std::size_t position) override {
        const std::size_t line = model_.LineOf(position);
        const LineLayout& layout = Layout(line);
        return LineLeft(layout.Width()) + layout.CaretX(position - model_.LineStart(line));
    }

    // The inverse of CaretX: the position nearest x on a line, with x measured the same way.
    std::size_t PositionAtX(std::size_t line, int x) override {
        const LineLayout& layout = Layout(line);
        return model_.LineStart(line) + layout.PositionAt(x - LineLeft(layout.Width()));
    }

    std::size_t PageLines() override { return VisibleLines(); }

    std::size_t PositionFromPoint(int x, int y) {
        const RECT r = TextRect();
        std::size_t line = 0;
        if (model_.Multiline()) {
            const int dy = y - r.top;
            // Rounds down for points above the text: dy of -1 with 16 px lines gives row -1, not
            // 0.
            const long row = dy >= 0 ? dy / LineHeight() : -((-dy + LineHeight() - 1) / LineHeight());
            line = static_cast<std::size_t>(
                std::clamp<long>(static_cast<long>(firstLine_) + row, 0, static_cast<long>(model_.LineCount()) - 1));
        }
        return PositionAtX(line, x - r.left + scrollX_);
    }

    // --- The composition ----------------------------------------------------------------

    bool Composing() const { return focused_ && !composition_.text.empty(); }

    // Where in the caret's line the composition stands: at the caret.
    std::size_t CompositionAt() const { return model_.Caret() - model_.LineStart(model_.LineOf(model_.Caret())); }

    // The caret's line with the composition inside it, laid out once per change of either.
    const LineLayout& ComposedLayout() {
        // Any change of caret, text or composition rebuilds the composed line; otherwise the
        // layout is reused between paints.
        const ComposedKey key{model_.Caret(), textVersion_, compositionVersion_};
        if (!composedLayout_ || composedKey_ != key) {
            std::u32string line(model_.LineText(model_.LineOf(model_.Caret())));
            // The composition is inserted at the caret's offset within its line, so the line reads
            // as it will after commit.
            line.insert(CompositionAt(), composition_.text);
            composedLayout_ = MakeLayout(line);
            composedKey_ = key;
        }
        return *composedLayout_;
    }

    // The caret's x as CaretX gives it, at the input method's caret while a composition shows.
    int ShownCaretX() {
        // While composing, the caret stands at the input method's cursor inside the composition.
        if (!Composing()) return CaretX(model_.Caret());
        const LineLayout& layout = ComposedLayout();
        return LineLeft(layout.Width()) +
            layout.CaretX(CompositionAt() + static_cast<std::size_t>(composition_.cursor));
    }

    // The width of the caret's line as shown.
    int ShownCaretLineWidth() {
        return Composing() ? ComposedLayout().Width() : Layout(model_.LineOf(model_.Caret())).Width();
    }

    void OnComposition() {
        const win::Composition& current = win::CurrentComposition();
        // More than a box can ever hold is never shown; the input method commits its text
        // through typed characters anyway, so nothing is lost by the cut.
        composition_.text = current.text.substr(0, std::min(current.text.size(), kLongestComposition));
        const int length = static_cast<int>(composition_.text.size());
        // Cursor and clause are clamped into the kept text, and the clause length to what remains
        // after the clause start: with 5 characters, clause start 3 and length 4 become start 3
        // and length 2.
        composition_.cursor = std::clamp(current.cursor, 0, length);
        composition_.clauseStart = std::clamp(current.clauseStart, 0, length);
        composition_.clauseLength = std::clamp(current.clauseLength, 0, length - composition_.clauseStart);
        // The bump makes ComposedLayout rebuild; SelectionMoved then scrolls the composition into
        // view and repaints.
        ++compositionVersion_;
        SelectionMoved();
    }

    void EndComposition() {
        // A default Composition is empty, so Composing() turns false.
        composition_ = win::Composition{};
        ++compositionVersion_;
    }

    // The caret's rectangle in client coordinates.
    RECT CaretRect() {
        const RECT r = TextRect();
        const std::size_t line = model_.LineOf(model_.Caret());
        const int x = r.left + ShownCaretX() - scrollX_;
        const int y = r.top + (static_cast<int>(line) - static_cast<int>(firstLine_)) * LineHeight();
        return RECT{x, y, x + 1, y + LineHeight()};
    }

    // --- Scrolling ---------------------------------------------------------------------

    void ScrollTo(long first) {
        // Clamped between the first line and MaxFirstLine. An unchanged top line returns early,
        // with no repaint and no candidate window update.
        const std::size_t clamped =
            static_cast<std::size_t>(std::clamp<long>(first, 0, static_cast<long>(MaxFirstLine())));
        if (clamped == firstLine_) return;
        firstLine_ = clamped;
        InvalidateRect(hwnd_, nullptr, FALSE);
        UpdateInputMethodWindow();
    }

    // Vertically it scrolls by the least that shows the caret's line. Horizontally it jumps: with
    // a width of 200, scroll 0 and the caret at 250, scrollX_ becomes 250 - 200 + 1 + 50 = 101,
    // and the caret shows at 149.
    void ScrollCaretIntoView() {
        if (model_.Multiline()) {
            const std::size_t line = model_.LineOf(model_.Caret());
            const std::size_t visible = VisibleLines();
            if (line < firstLine_) firstLine_ = line;
            else if (line >= firstLine_ + visible) firstLine_ = line - visible + 1;
            firstLine_ = std::min(firstLine_, MaxFirstLine());
        }
        const int width = std::max(1, TextWidth());
        const int x = ShownCaretX();
        // Jump by a quarter of the width, so that typing at an edge doesn't scroll each time.
        if (x - scrollX_ < 0) scrollX_ = x - width / 4;
        else if (x - scrollX_ > width - 1) scrollX_ = x - width + 1 + width / 4;
        // The clause under conversion shows whole where it fits, with the caret at its start.
        if (Composing() && composition_.clauseLength > 0) {
            const LineLayout& layout = ComposedLayout();
            const std::size_t clauseEnd =
                CompositionAt() + static_cast<std::size_t>(composition_.clauseStart + composition_.clauseLength);
            const int clauseRight = LineLeft(layout.Width()) + layout.CaretX(clauseEnd);
            // When the clause's end runs past the right edge, the view moves until the clause ends
            // at the edge, but never past putting the caret at the left edge.
            if (clauseRight - scrollX_ > width) scrollX_ = std::min(clauseRight - width, x);
        }
        // Right-aligned lines scroll through negative offsets and left-aligned ones through
        // positive, so neither scrolls past its aligned edge.
        if (RightAligned()) scrollX_ = std::min(scrollX_, 0);
        else scrollX_ = std::max(scrollX_, 0);
        // Text that fits needs no scrolling.
        if (ShownCaretLineWidth() <= width && !model_.Multiline()) scrollX_ = 0;
    }

    // Scroll bar codes to a new top line, all through ScrollTo's clamp. A single-line box ignores
    // them. Thumb codes take thumb as the new top line.
    void VerticalScroll(UINT code, UINT thumb) {
        if (!model_.Multiline()) return;
        const long first = static_cast<long>(firstLine_);
        // A page is at least one line.
        const long page = static_cast<long>(std::max<std::size_t>(1, VisibleLines()));
        switch (code) {
            case edit::SB_LINEUP: ScrollTo(first - 1); break;
            case edit::SB_LINEDOWN: ScrollTo(first + 1); break;
            case edit::SB_PAGEUP: ScrollTo(first - page); break;
            case edit::SB_PAGEDOWN: ScrollTo(first + page); break;
            case edit::SB_THUMBTRACK:
            case edit::SB_THUMBPOSITION: ScrollTo(static_cast<long>(thumb)); break;
            case edit::SB_TOP: ScrollTo(0); break;
            case edit::SB_BOTTOM: ScrollTo(static_cast<long>(MaxFirstLine())); break;
            default: break;
        }
    }

    // Partial deltas add up in wheelRemainder_; each full 120 scrolls 3 lines, and a positive
    // delta moves toward the start. Two deltas of 60 give one notch on the second. Division
    // truncates toward zero, so -130 gives -1 notch and keeps -10.
    void OnWheel(int delta) {
        if (!model_.Multiline()) return;
        wheelRemainder_ += delta;
        const int notches = wheelRemainder_ / 120;
        wheelRemainder_ -= notches * 120;
        if (notches) ScrollTo(static_cast<long>(firstLine_) - static_cast<long>(notches) * 3);
    }

    // Recomputed from the current top line and line count each time it is needed.
    edit::ScrollBarLayout ScrollBar() const {
        return edit::LayOutScrollBar(ScrollBarRect(), firstLine_, VisibleLines(), model_.LineCount());
    }

    // Only arrow and page parts scroll; the thumb is moved by OnMouseMove.
    void ScrollBy(ScrollPart part) {
        switch (part) {
            case ScrollPart::LineUp: VerticalScroll(edit::SB_LINEUP, 0); break;
            case ScrollPart::LineDown: VerticalScroll(edit::SB_LINEDOWN, 0); break;
            case ScrollPart::PageUp: VerticalScroll(edit::SB_PAGEUP, 0); break;
            case ScrollPart::PageDown: VerticalScroll(edit::SB_PAGEDOWN, 0); break;
            default: break;
        }
    }

    // --- Changes -----------------------------------------------------------------------

    void Notify(WORD code) {
        // WM_COMMAND carries the control id in the low word and the code in the high word. It is
        // sent, not posted, so the parent's handler runs before this returns. A box without a
        // parent sends nothing.
        HWND parent = GetParent(hwnd_);
        if (!parent) return;
        SendMessageA(parent, WM_COMMAND, MAKELONG(static_cast<WORD>(GetDlgCtrlID(hwnd_)), code),
                     reinterpret_cast<LPARAM>(hwnd_));
    }

    void Refuse() {
        // Each refusal both beeps and sends EN_MAXTEXT, whatever made the model refuse.
        MessageBeep(MB_OK);
        Notify(EN_MAXTEXT);
    }

    // After the caret or the selection moved; `changed` limits the repaint when only part of
    // the box needs it.
    void SelectionMoved(const RECT* changed = nullptr) {
        // Scrolling comes first, so the repaint and the candidate window see the new view. Turning
        // the caret on and restarting its timer keeps the caret visible right after a move.
        ScrollCaretIntoView();
        caretOn_ = true;
        if (focused_) SetTimer(hwnd_, kCaretTimer, kCaretBlinkMs, nullptr);
        // A null rectangle repaints the whole box.
        InvalidateRect(hwnd_, changed, FALSE);
        UpdateInputMethodWindow();
        if (win::WindowListener* listener = win::Listener()) listener->CaretMoved(hwnd_);
    }

    // The rows of lines [first, first + count) across the text area, in client coordinates.
    RECT RowsOf(std::size_t first, std::size_t count) const {
        RECT r = TextArea();
        const long top = TextRect().top + (static_cast<long>(first) - static_cast<long>(firstLine_)) * LineHeight();
        // Both clamped into the client rectangle, so they fit its coordinates.
        r.top = static_cast<LONG>(std::clamp<long>(top, 0, r.bottom));
        r.bottom = static_cast<LONG>(std::clamp<long>(top + static_cast<long>(count) * LineHeight(), r.top, r.bottom));
        return r;
    }

    // After an edit: the touched lines are laid out again, the parent hears of it. Returns
    // whether the text changed.
    bool Edited(EditResult result) {
        // Refused edits only beep and notify. Unchanged results, such as caret moves through
        // Apply, only show the new selection.
        if (result == EditResult::Refused) {
            Refuse();
            return false;
        }
        if (result == EditResult::Unchanged) {
            SelectionMoved();
            return false;
        }
        ++textVersion_;
        const edit::LineChange& change = model_.LastLineChange();
        if (layouts_.size() >= change.firstLine + change.removedLines) {
            const auto first = layouts_.begin() + static_cast<std::ptrdiff_t>(change.firstLine);
            layouts_.erase(first, first + static_cast<std::ptrdiff_t>(change.removedLines));
            layouts_.insert(layouts_.begin() + static_cast<std::ptrdiff_t>(change.firstLine), change.insertedLines,
                            nullptr);
        }
        // If the splice doesn't match the new line count, every slot is reset.
        if (layouts_.size() != model_.LineCount()) layouts_.assign(model_.LineCount(), nullptr);
        if (win::WindowListener* listener = win::Listener()) listener->ContentChanged(hwnd_, false);
        // A deletion can shrink the text below the current top line, so the top line is clamped
        // first.
        firstLine_ = std::min(firstLine_, MaxFirstLine());
        // An edit inside the same lines that scrolls nothing repaints only those lines: typing
        // costs one line's drawing, not the box's.
        const std::size_t firstBefore = firstLine_;
        const int scrollBefore = scrollX_;
        ScrollCaretIntoView();
        // Only an edit that keeps the line count, scrolls nothing and has no composition repaints
        // just its rows; anything else repaints the whole box.
        const bool sameRows = change.removedLines == change.insertedLines && firstLine_ == firstBefore &&
            scrollX_ == scrollBefore && composition_.text.empty();
        const RECT rows = RowsOf(change.firstLine, change.insertedLines);
        // The parent hears EN_UPDATE before the repaint is requested and EN_CHANGE after it.
        Notify(EN_UPDATE);
        SelectionMoved(sameRows ? &rows : nullptr);
        Notify(EN_CHANGE);
        return true;
    }

    // With no display this reports no text, so Paste shows greyed in the menu.
    bool ClipboardHasText() const {
        display::Display* d = display::CurrentDisplay();
        if (!d) return false;
        const auto text = d->ClipboardText();
        return text && !text->empty();
    }

    // The clipboard gets the box's lines with LF between them, as Linux programs expect; the
    // box itself keeps CR LF.
    void CopySelection() {
        // With no selection the clipboard keeps what it had.
        if (!model_.HasSelection()) return;
        if (display::Display* d = display::CurrentDisplay())
            d->SetClipboardText(edit::Utf8ForOtherPrograms(model_.SelectedText()));
    }

    // What the user selects is offered as the primary selection, as X programs do.
    void OfferPrimarySelection() {
        if (!model_.HasSelection()) return;
        if (display::Display* d = display::CurrentDisplay())
            d->SetPrimarySelectionText(edit::Utf8ForOtherPrograms(model_.SelectedText()));
    }

    // A middle click pastes the primary selection where it points.
    void OnMiddleDown(int x, int y) {
        // A middle click on the scroll bar does nothing.
        if (HasScrollBar() && RectContains(ScrollBarRect(), x, y)) return;
        display::Display* d = display::CurrentDisplay();
        const auto text = d ? d->PrimarySelectionText() : std::nullopt;
        // Nothing happens without primary text, or once the window no longer exists.
        if (!text || text->empty() || !IsWindow(hwnd_)) return;
        if (GetFocus() != hwnd_) SetFocus(hwnd_);
        const std::size_t p = PositionFromPoint(x, y);
        // The click point becomes an empty selection, so the text goes in there and replaces
        // nothing.
        model_.SetSelection(p, p);
        const auto insert = edit::PrepareInsertion(*text, model_.Multiline(), model_.Room());
        // The moved caret is shown before the refusal beeps.
        if (!insert) {
            SelectionMoved();
            Refuse();
            return;
        }
        Edited(model_.ReplaceSelection(*insert));
    }

    void RunCommand(Command command, bool extend = false) {
        switch (command) {
            case Command::None: return;
            case Command::Copy: CopySelection(); return;
            case Command::Cut:
                // Cut without a selection does nothing, not even beep.
                if (!model_.HasSelection()) return;
                CopySelection();
                Edited(model_.ReplaceSelection(U""));
                return;
            case Command::Paste: {
                display::Display* d = display::CurrentDisplay();
                const auto text = d ? d->ClipboardText() : std::nullopt;
                // An empty clipboard is ignored without a beep.
                if (!text || text->empty()) return;
                const auto insert = edit::PrepareInsertion(*text, model_.Multiline(), model_.Room());
                if (!insert) {
                    Refuse();
                    return;
                }
                Edited(model_.ReplaceSelection(*insert));
                return;
            }
            default:
                // Every other command, such as moves, deletions and Select All, goes to the model
                // with this box as its line geometry. Extending moves and Select All also offer
                // the new selection as the primary selection.
                Edited(model_.Apply(command, extend, *this));
                if (extend || command == Command::SelectAll) OfferPrimarySelection();
                return;
        }
    }

    // --- Keyboard ----------------------------------------------------------------------

    LRESULT DialogCode(const MSG* msg) const {
        // Return is claimed only by a multi-line box with ES_WANTRETURN; otherwise a dialog's
        // default button gets it.
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (model_.Multiline() && msg && (Style() & ES_WANTRETURN) &&
            ((msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) ||
             (msg->message == WM_CHAR && msg->wParam == '\r'))) {
            code |= DLGC_WANTMESSAGE;
        }
        return code;
    }

    void OnChar(char32_t c) {
        // Backspace arrives as character 8 and goes to the model.
        if (c == 8) {
            Edited(model_.Backspace());
            return;
        }
        if (c == U'\r') {
            // Return inserts CR LF only where the box claims Return; otherwise the character is
            // dropped.
            if (model_.Multiline() && (Style() & ES_WANTRETURN)) Edited(model_.ReplaceSelection(U"\r\n", true));
            return;
        }
        // A single-line box drops tabs; a multi-line box inserts them.
        if (c == U'\t' && !model_.Multiline()) return;
        // Drops other control characters, DEL, values beyond Unicode and surrogate halves.
        if ((c < 0x20 && c != U'\t') || c == 0x7F || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
        const char32_t typed[1] = {c};
        Edited(model_.ReplaceSelection(std::u32string_view(typed, 1), true));
    }

    void OnKeyDown(UINT vk) {
        // GetKeyState is negative while a key is held.
        const edit::KeyCommand key = edit::CommandForKey(vk, GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
        if (key.command == Command::None) return;
        RunCommand(key.command, key.extend);
    }

    // --- Mouse -------------------------------------------------------------------------

    void OnLeftDown(int x, int y, bool shift, bool doubleClick) {
        // A press on the scroll bar captures the mouse. The thumb remembers where it was grabbed.
        // Arrows and page areas scroll once, then start the repeat timer with its longer first
        // delay.
        if (HasScrollBar() && RectContains(ScrollBarRect(), x, y)) {
            const edit::ScrollBarLayout bar = ScrollBar();
            pressed_ = edit::HitScrollBar(bar, x, y);
            if (pressed_ == ScrollPart::None) return;
            SetCapture(hwnd_);
            mouse_ = POINT{x, y};
            if (pressed_ == ScrollPart::Thumb) {
                // With the thumb top at 40 and the press at 46 the grab is 6; drags keep the thumb
                // that far above the pointer.
                thumbGrab_ = y - bar.thumb.top;
            } else {
                ScrollBy(pressed_);
                SetTimer(hwnd_, kScrollRepeatTimer, kScrollFirstRepeatMs, nullptr);
            }
            InvalidateRect(hwnd_, nullptr, FALSE);
            return;
        }
        // A click in the text takes the focus.
        if (GetFocus() != hwnd_) SetFocus(hwnd_);
        const std::size_t p = PositionFromPoint(x, y);
        if (doubleClick) {
            const auto [s, e] = model_.WordAt(p);
            model_.SetSelection(s, e);
            OfferPrimarySelection();
        } else {
            // Shift keeps the anchor; otherwise the click sets an empty selection. Both start a
            // drag that holds the capture.
            model_.SetSelection(shift ? model_.Anchor() : p, p);
            SetCapture(hwnd_);
            selecting_ = true;
        }
        SelectionMoved();
    }

    void OnMouseMove(int x, int y) {
        mouse_ = POINT{x, y};
        if (selecting_) {
            const std::size_t p = PositionFromPoint(x, y);
            // Only a changed position repaints, not every pixel moved.
            if (p != model_.Caret()) {
                model_.SetSelection(model_.Anchor(), p);
                SelectionMoved();
            }
        } else if (pressed_ == ScrollPart::Thumb) {
            const edit::ScrollBarLayout bar = ScrollBar();
            // The thumb's new top is the pointer minus the grab, turned into a top line.
            VerticalScroll(
                edit::SB_THUMBTRACK,
                static_cast<UINT>(edit::FirstLineForThumb(bar, y - thumbGrab_, VisibleLines(), model_.LineCount())));
        }
    }

    void EndMouse() {
        // The capture is only released when this box had a drag or press of its own.
        const bool had = selecting_ || pressed_ != ScrollPart::None;
        if (selecting_) OfferPrimarySelection();
        selecting_ = false;
        if (pressed_ != ScrollPart::None) {
            pressed_ = ScrollPart::None;
            KillTimer(hwnd_, kScrollRepeatTimer);
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        if (had && GetCapture() == hwnd_) ReleaseCapture();
    }

    void OnContextMenu(int screenX, int screenY) {
        if (GetFocus() != hwnd_) SetFocus(hwnd_);
        if (screenX == -1 && screenY == -1) {
            // From the keyboard: at the caret.
            const RECT caret = CaretRect();
            POINT p{caret.left, caret.bottom};
            ClientToScreen(hwnd_, &p);
            screenX = p.x;
            screenY = p.y;
        }
        HMENU menu = CreatePopupMenu();
        if (!menu) return;
        for (const edit::MenuItem& item : edit::ContextMenuItems(model_, ClipboardHasText())) {
            // An item with id 0 is a separator.
            if (item.id == 0) {
                AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
            } else {
                // Labels are converted from UTF-8 to code page 932 for the ANSI call.
                AppendMenuA(menu, MF_STRING | (item.enabled ? MF_ENABLED : MF_GRAYED), item.id,
                            Cp932FromUtf8(item.textUtf8).c_str());
            }
        }
        const UINT chosen = static_cast<UINT>(
            TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RETURNCMD | TPM_NONOTIFY, screenX, screenY, 0, hwnd_, nullptr));
        DestroyMenu(menu);
        // The window may be gone once the menu loop returns.
        if (!IsWindow(hwnd_) || chosen == 0) return;
        // Select All is handled here; every other item id is sent to the box as a message, so it
        // runs through Proc like WM_CUT or WM_PASTE would.
        if (chosen == edit::kSelectAllCommand) {
            model_.SelectAll();
            OfferPrimarySelection();
            SelectionMoved();
            return;
        }
        SendMessageA(hwnd_, chosen, 0, 0);
    }

    // --- Focus, caret, input method ----------------------------------------------------

    void OnSetFocus() {
        focused_ = true;
        caretOn_ = true;
        SetTimer(hwnd_, kCaretTimer, kCaretBlinkMs, nullptr);
        // Resetting the last rectangle makes the next call always send it, even with the caret
        // unmoved.
        lastImeRect_ = RECT{-1, -1, -1, -1};
        UpdateInputMethodWindow();
        InvalidateRect(hwnd_, nullptr, FALSE);
        Notify(EN_SETFOCUS);
    }

    void OnKillFocus() {
        // Any composition is dropped, text input stops and any drag or scroll press ends.
        focused_ = false;
        KillTimer(hwnd_, kCaretTimer);
        EndComposition();
        StopTextInput();
        EndMouse();
        InvalidateRect(hwnd_, nullptr, FALSE);
        Notify(EN_KILLFOCUS);
    }

    static void StopTextInput() {
        if (display::Display* d = display::CurrentDisplay()) d->StopTextInput();
    }

    void OnTimer(WPARAM id) {
        if (id == kCaretTimer) {
            if (!focused_) return;
            // Each tick flips the caret and repaints only its one pixel column.
            caretOn_ = !caretOn_;
            RECT caret = CaretRect();
            caret.right = caret.left + 1;
            InvalidateRect(hwnd_, &caret, FALSE);
        } else if (id == kScrollRepeatTimer) {
            // Thumb drags don't repeat; only arrows and page areas do.
            if (pressed_ == ScrollPart::None || pressed_ == ScrollPart::Thumb) return;
            // After the first, slower tick the timer switches to the fast repeat.
            SetTimer(hwnd_, kScrollRepeatTimer, kScrollRepeatMs, nullptr);
            // A repeat only scrolls while the pointer is still over the pressed part; a page area
            // that the thumb has reached stops.
            if (edit::HitScrollBar(ScrollBar(), mouse_.x, mouse_.y) == pressed_) ScrollBy(pressed_);
        }
    }

    // The candidate window follows the caret: its rectangle in window pixels of the top-level
    // surface goes to the display whenever it moves while the box has the focus.
    void UpdateInputMethodWindow() {
        // Only the focused box moves the candidate window.
        if (!focused_) return;
        display::Display* d = display::CurrentDisplay();
        win::Window* w = win::Find(hwnd_);
        win::Window* top = win::TopLevelOf(hwnd_);
        if (!d || !w || !top) return;
        // The client origin on the top-level surface, so the rectangle is in that surface's
        // pixels.
        const POINT o = win::ClientOriginOnSurface(*w);
        RECT caret = CaretRect();
        caret = RECT{caret.left + o.x, caret.top + o.y, caret.right + o.x, caret.bottom + o.y};
        // The right edge is always left plus one, so comparing left, top and bottom suffices; an
        // unmoved caret sends nothing.
        if (caret.left == lastImeRect_.left && caret.top == lastImeRect_.top && caret.bottom == lastImeRect_.bottom)
            return;
        lastImeRect_ = caret;
        d->StartTextInput(top->native, caret);
    }

    // --- Painting ----------------------------------------------------------------------

    void Paint() {
        // Drawing needs a device context with a surface and a font; EndPaint runs either way.
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd_, &ps);
        gdi::DeviceContext* dc = gdi::LookupDC(hdc);
        fonts::FontInstance* font = Font();
        if (dc && dc->surface && font) PaintOn(*dc, ps.rcPaint, *font);
        EndPaint(hwnd_, &ps);
    }

    void PaintOn(gdi::DeviceContext& dc, const RECT& dirty, fonts::FontInstance& font) {
        Surface& surface = *dc.surface;
        const POINT o{dc.originX, dc.originY};
        // The device context's clip is copied and limited to the surface.
        Region clip = dc.clip;
        clip.IntersectWith(RECT{0, 0, surface.Width(), surface.Height()});
        const bool enabled = IsWindowEnabled(hwnd_) != FALSE;
        // A disabled box uses the button face and grey text.
        const Pixel background = gdi::PixelFromColorRef(GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
        const Pixel textColor = gdi::PixelFromColorRef(GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
        const Pixel highlight = gdi::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHT));
        const Pixel highlightText = gdi::PixelFromColorRef(GetSysColor(COLOR_HIGHLIGHTTEXT));
        auto fill = [&](const Region& where, int l, int t, int r, int b, Pixel color) {
            fonts::FillClipped(surface, where, o.x + l, o.y + t, o.x + r, o.y + b, color);
        };

        const RECT text = TextRect();
        const RECT textArea = TextArea();
        // The background fills the whole text area, margins included. Text is drawn through
        // textClip, so it never spills into the margins.
        fill(clip, textArea.left, textArea.top, textArea.right, textArea.bottom, background);
        Region textClip = clip;
        textClip.IntersectWith(RECT{o.x + text.left, o.y + text.top, o.x + text.right, o.y + text.bottom});

        const int lineHeight = LineHeight();
        const int ascent = font.Metrics().ascent;
        const auto [selStart, selEnd] = model_.Selection();
        // The selection shows only while the box has the focus.
        const bool showSelection = focused_ && selStart != selEnd;
        const std::size_t caretLine = model_.LineOf(model_.Caret());
        const bool composing = Composing();
        // INT_MIN marks that the caret's line wasn't painted in this pass.
        int caretX = INT_MIN;
        int caretY = 0;

        // Only rows touching the dirty rectangle are drawn: top 40 and bottom 60 with a text top
        // of 1 and 16 px lines give rows 2 to 4. Row VisibleLines itself, the partly shown line
        // under the last whole one, can be drawn, cut by the text clip.
        const int firstRow = std::max(0, static_cast<int>(dirty.top - text.top) / lineHeight);
        const int lastRow = std::min(static_cast<int>(VisibleLines()),
                                     static_cast<int>(dirty.bottom - text.top + lineHeight - 1) / lineHeight);
        for (int row = firstRow; row <= lastRow; ++row) {
            const std::size_t line = firstLine_ + static_cast<std::size_t>(row);
            if (line >= model_.LineCount()) break;
            const int y = text.top + row * lineHeight;
            const std::size_t lineStart = model_.LineStart(line);
            // The composition shows inside the caret's line until it is committed.
            const bool composed = composing && line == caretLine;
            const std::size_t compositionAt = composed ? CompositionAt() : 0;
            const LineLayout& layout = composed ? ComposedLayout() : Layout(line);
            const int left = text.left + LineLeft(layout.Width()) - scrollX_;
            const std::size_t n = layout.Length();
            // Drawing starts at the first visual character reaching the dirty left edge and stops
            // at the dirty right edge.
            std::size_t v = layout.FirstVisualReaching(std::max<int>(dirty.left, text.left) - left);
            const int rightLimit = std::min<int>(dirty.right, text.right) - left;
            // The bounds are copied: clang before 16 can't capture structured bindings.
            auto kindOf = [&, selStart = selStart, selEnd = selEnd](std::size_t visual) {
                const std::size_t logical = layout.LogicalAt(visual);
                if (composed) {
                    if (logical < compositionAt || logical >= compositionAt + composition_.text.size())
                        return PaintKind::Plain;
                    const std::size_t inComposition = logical - compositionAt;
                    const auto clauseStart = static_cast<std::size_t>(composition_.clauseStart);
                    const bool inClause = inComposition >= clauseStart &&
                        inComposition < clauseStart + static_cast<std::size_t>(composition_.clauseLength);
                    return inClause ? PaintKind::Clause : PaintKind::Composition;
                }
                const std::size_t at = lineStart + logical;
                return showSelection && at >= selStart && at < selEnd ? PaintKind::Selected : PaintKind::Plain;
            };
            while (v < n && layout.LeftOf(v) < rightLimit) {
                const PaintKind kind = kindOf(v);
                std::size_t end = v + 1;
                while (end < n && layout.LeftOf(end) < rightLimit && kindOf(end) == kind) ++end;
                const int x0 = left + layout.LeftOf(v);
                const int x1 = left + layout.LeftOf(end);
                // As GTK shows a composition: a thin underline, and the clause under conversion
                // in the selection's colours.
                const bool highlighted = kind == PaintKind::Selected || kind == PaintKind::Clause;
                if (highlighted) fill(textClip, x0, y, x1, y + lineHeight, highlight);
                // The composition outside the clause gets a one-pixel underline on the row's
                // bottom.
                if (kind == PaintKind::Composition)
                    fill(textClip, x0, y + lineHeight - 1, x1, y + lineHeight, textColor);
                // The run's baseline sits an ascent below the row's top.
                font.DrawRun(surface, textClip, o.x + x0, o.y + y + ascent,
                             std::u32string_view(layout.VisualText()).substr(v, end - v),
                             highlighted ? highlightText : textColor);
                v = end;
            }
            if (line == caretLine) {
                // The caret's x is taken only when its line is among the rows drawn.
                caretX = text.left + ShownCaretX() - scrollX_;
                caretY = y;
            }
        }
        // The caret is drawn in its shown blink phase, and only within the text rectangle or one
        // pixel left of it.
        if (focused_ && caretOn_ && caretX != INT_MIN && caretX >= text.left - 1 && caretX <= text.right) {
            fill(clip, caretX, caretY, caretX + 1, caretY + lineHeight,
                 gdi::PixelFromColorRef(GetSysColor(COLOR_WINDOWTEXT)));
        }
        // The scroll bar is drawn last, showing the pressed part.
        if (HasScrollBar()) edit::DrawScrollBar(surface, clip, o, ScrollBar(), pressed_);
    }

    HWND hwnd_ = nullptr;
    edit::EditModel model_;
    // A null slot means the line isn't laid out yet.
    std::vector<std::shared_ptr<const LineLayout>> layouts_;  // one per line, made when first shown
    // Index of the top visible line; ScrollTo, Edited and ScrollCaretIntoView keep it no larger
    // than MaxFirstLine.
    std::size_t firstLine_ = 0;
    // Pixels scrolled horizontally; negative for right-aligned boxes.
    int scrollX_ = 0;
    bool focused_ = false;
    bool caretOn_ = true;
    bool selecting_ = false;
    ScrollPart pressed_ = ScrollPart::None;
    // Distance from the thumb's top to the pointer, held through a thumb drag.
    int thumbGrab_ = 0;
    // Last pointer position, read by the repeat timer's hit test.
    POINT mouse_{};
    // Wheel delta not yet amounting to a full notch.
    int wheelRemainder_ = 0;
    win::Composition composition_;
    // Bumped by each composition update and end, so ComposedLayout rebuilds.
    std::uint64_t compositionVersion_ = 0;
    std::uint64_t textVersion_ = 0;  // counts edits and font changes, for the composed line
    // What the composed layout was built from; a mismatch with the current caret and versions
    // rebuilds it.
    struct ComposedKey {
        std::size_t caret = 0;
        std::uint64_t text = 0;
        std::uint64_t composition = 0;
        bool operator==(const ComposedKey&) const = default;
    };
    ComposedKey composedKey_;
    std::unique_ptr<LineLayout> composedLayout_;
    // The last rectangle sent for the candidate window; -1 everywhere means none has been sent
    // since the focus arrived.
    RECT lastImeRect_{-1, -1, -1, -1};
};

}  // namespace

// The creation style decides once whether the box is single- or multi-line.
std::unique_ptr<win::WindowClass> CreateEditClass(DWORD style) { return std::make_unique<EditClass>(style); }

}  // namespace platform::controls
