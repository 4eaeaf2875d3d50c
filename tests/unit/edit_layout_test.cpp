// Line layout of the edit boxes (visual order from FriBidi, caret x and hit testing) and the
// geometry of their scroll bar.
#include <gtest/gtest.h>

#include "platform/base/codepage.h"
#include "platform/controls/edit_bidi.h"
#include "platform/controls/edit_scrollbar.h"

using namespace platform::controls::edit;

namespace {

// Every character is the same width, so each caret x is ten times a visual index and the expected
// numbers can be worked out by hand.
int TenPixels(char32_t) { return 10; }

}  // namespace

TEST(EditLineLayout, RightToLeftReadingKeepsRunsAndPutsEndNeutralsOnTheLeft) {
    struct OrderCase {
        const char* name;
        const char* logical;
        bool rightToLeft;
        const char* visual;
    };
    // Each case gives the logical text, the paragraph direction and the expected visual order.
    // With a right-to-left paragraph, a neutral "!" at either end of the line moves to the far
    // side of the runs. Hebrew letters reverse in either direction, and brackets inside a
    // right-to-left run are swapped for their mirror images.
    const std::vector<OrderCase> cases = {
        {"Latin then Japanese then a trailing !", "abc日本!", true, "!abc日本"},
        {"Japanese then Latin", "日本abc", true, "日本abc"},
        {"a leading neutral goes right", "!abc", true, "abc!"},
        {"left-to-right reading changes nothing", "abc日本!", false, "abc日本!"},
        {"Hebrew runs turn round in either direction", "ab \u05d0\u05d1", false, "ab \u05d1\u05d0"},
        {"brackets in a right-to-left run are mirrored", "\u05d0(\u05d1)", true, "(\u05d1)\u05d0"},
        {"empty", "", true, ""},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // DecodeUtf8 gives one code point per character. The visual text is encoded back so it can
        // be compared with the UTF-8 literal.
        const LineLayout layout(platform::DecodeUtf8(c.logical), c.rightToLeft, TenPixels);
        EXPECT_EQ(platform::EncodeUtf8(layout.VisualText()), c.visual);
    }
}

TEST(EditLineLayout, CaretAndHitTestFollowTheVisualOrder) {
    // Visually "!abc日本": "!" (right-to-left) at 0..10, then "abc日本" at 10..60.
    const LineLayout layout(U"abc日本!", true, TenPixels);
    // Six characters at 10 pixels each.
    ASSERT_EQ(layout.Width(), 60);
    EXPECT_EQ(layout.CaretX(0), 10);  // before "a": its left edge
    EXPECT_EQ(layout.CaretX(3), 40);  // before "日"
    EXPECT_EQ(layout.CaretX(5), 10);  // before "!": its right edge, as it runs leftwards
    EXPECT_EQ(layout.CaretX(6), 0);  // after "!": its left edge
    struct HitCase {
        int x;
        std::size_t position;
    };
    // PositionAt picks the nearest caret. x 2 is nearer 0, the caret after "!", so it gives 6; x 8
    // is nearer 10, giving 5. Position 5 lies at two visual edges, 10 and 60 (after 本), so x 57
    // maps to it too. x 12 gives 0, x 18 gives 1 (caret 20) and x 44 gives 3 (caret 40). Values
    // beyond either end clamp to the outermost positions, 6 and 5.
    for (const HitCase& h :
         std::vector<HitCase>{{-5, 6}, {2, 6}, {8, 5}, {12, 0}, {18, 1}, {44, 3}, {57, 5}, {500, 5}}) {
        SCOPED_TRACE(h.x);
        EXPECT_EQ(layout.PositionAt(h.x), h.position);
    }
    // Returns the visual index of the first character whose span goes past x: 0 for x 0, 1 for x
    // 10 because "!" ends exactly there, and 6, one past the last, at the full width of 60.
    EXPECT_EQ(layout.FirstVisualReaching(0), 0u);
    EXPECT_EQ(layout.FirstVisualReaching(10), 1u);
    EXPECT_EQ(layout.FirstVisualReaching(60), 6u);
}

TEST(EditLineLayout, LeftToRightCaretPositions) {
    // With "a" 6 and "b" 9 pixels wide, the carets sit at 0, 6 and 15. For hit testing, x 2 is
    // nearest 0, x 4 nearest 6 and x 14 nearest 15.
    const LineLayout layout(U"ab", false, [](char32_t c) { return c == U'a' ? 6 : 9; });
    EXPECT_EQ(layout.CaretX(0), 0);
    EXPECT_EQ(layout.CaretX(1), 6);
    EXPECT_EQ(layout.CaretX(2), 15);
    EXPECT_EQ(layout.PositionAt(2), 0u);
    EXPECT_EQ(layout.PositionAt(4), 1u);
    EXPECT_EQ(layout.PositionAt(14), 2u);
}

TEST(EditScrollBar, PartsFollowTheScrollState) {
    // A bar 17 wide and 100 high. The arrows are squares as high as the bar is wide, so the track
    // runs from 17 to 83, which is 66 pixels.
    const RECT bar{0, 0, 17, 100};
    const ScrollBarLayout top = LayOutScrollBar(bar, 0, 10, 40);
    EXPECT_TRUE(top.scrollable);
    EXPECT_EQ(top.up.bottom, 17);
    EXPECT_EQ(top.down.top, 83);
    EXPECT_EQ(top.thumb.top, 17);
    EXPECT_EQ(top.thumb.bottom - top.thumb.top, 16);  // a quarter of the 66-pixel track
    const ScrollBarLayout bottom = LayOutScrollBar(bar, 30, 10, 40);
    // 30 is the largest first line (40 total minus 10 visible), so the thumb ends where the down
    // arrow starts.
    EXPECT_EQ(bottom.thumb.bottom, 83);
    struct HitCase {
        int y;
        ScrollPart part;
    };
    // Halfway through the scroll range, the thumb sits in mid-track, leaving page areas above and
    // below it for the hits.
    const ScrollBarLayout middle = LayOutScrollBar(bar, 15, 10, 40);
    for (const HitCase& h : std::vector<HitCase>{{5, ScrollPart::LineUp},
                                                 {95, ScrollPart::LineDown},
                                                 {20, ScrollPart::PageUp},
                                                 {middle.thumb.top + 2, ScrollPart::Thumb},
                                                 {80, ScrollPart::PageDown}}) {
        SCOPED_TRACE(h.y);
        EXPECT_EQ(HitScrollBar(middle, 8, h.y), h.part);
    }
    // x 20 lies outside the bar's width of 17.
    EXPECT_EQ(HitScrollBar(middle, 20, 50), ScrollPart::None);
    // FirstLineForThumb maps a thumb top back to a first line. 17, the track start, gives 0. 67,
    // the track end minus the thumb, gives 30. Anything past that clamps to 30.
    EXPECT_EQ(FirstLineForThumb(middle, 17, 10, 40), 0u);
    EXPECT_EQ(FirstLineForThumb(middle, 83 - 16, 10, 40), 30u);
    EXPECT_EQ(FirstLineForThumb(middle, 1000, 10, 40), 30u);
}

TEST(EditScrollBar, NothingToScrollHasNoThumb) {
    // 4 lines fit in 10 visible ones, so there is nothing to scroll. The arrows can still be hit,
    // but the empty track can't.
    const ScrollBarLayout l = LayOutScrollBar(RECT{0, 0, 17, 100}, 0, 10, 4);
    EXPECT_FALSE(l.scrollable);
    EXPECT_TRUE(platform::RectIsEmpty(l.thumb));
    EXPECT_EQ(HitScrollBar(l, 8, 50), ScrollPart::None);
    EXPECT_EQ(HitScrollBar(l, 8, 5), ScrollPart::LineUp);
    // A bar too short for both arrows splits its height between them.
    const ScrollBarLayout tiny = LayOutScrollBar(RECT{0, 0, 17, 20}, 0, 1, 5);
    EXPECT_EQ(tiny.up.bottom, 10);
    EXPECT_EQ(tiny.down.top, 10);
}
