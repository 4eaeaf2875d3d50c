// The headless display's presentations: counted always, copied only when a test keeps them, and
// then only the part that changed.
#include <gtest/gtest.h>

#include "platform/display/headless/headless_display.h"

namespace {

using platform::Pixel;
using platform::Surface;
using platform::display::HeadlessDisplay;

TEST(HeadlessDisplay, APresentationCopiesOnlyItsDirtyPart) {
    HeadlessDisplay display;
    display.KeepPresentedPixels(true);
    const auto id = display.CreateNativeWindow({});
    Surface surface(6, 5, 0x111111);
    display.Present(id, surface, RECT{0, 0, 6, 5});
    ASSERT_EQ(display.Native(id)->presented.Width(), 6);

    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) surface.Set(x, y, static_cast<Pixel>(0x100 * y + x));
    // Only the rectangle (2, 1)-(5, 3) counts as changed; the rest must keep what was shown.
    display.Present(id, surface, RECT{2, 1, 5, 3});
    const Surface& shown = display.Native(id)->presented;
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inDirty = x >= 2 && x < 5 && y >= 1 && y < 3;
            EXPECT_EQ(shown.At(x, y), inDirty ? surface.At(x, y) : 0x111111u) << x << "," << y;
        }
    }
    EXPECT_EQ(display.Native(id)->presentations, 2);
    EXPECT_EQ(display.Native(id)->lastDirty.left, 2);
    EXPECT_EQ(display.Native(id)->lastDirty.bottom, 3);

    // A dirty rectangle reaching outside the surface is cut to it; a resized surface is shown whole.
    display.Present(id, surface, RECT{-10, -10, 100, 100});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(shown.At(x, y), surface.At(x, y));
    Surface bigger(8, 7, 0x222222);
    display.Present(id, bigger, RECT{0, 0, 1, 1});
    EXPECT_EQ(display.Native(id)->presented.Width(), 8);
    EXPECT_EQ(display.Native(id)->presented.At(7, 6), 0x222222u);
}

TEST(HeadlessDisplay, PresentationsAreCountedButNotCopiedUnlessKept) {
    HeadlessDisplay display;
    const auto id = display.CreateNativeWindow({});
    const Surface surface(6, 5, 0x111111);
    display.Present(id, surface, RECT{0, 0, 6, 5});
    display.Present(id, surface, RECT{1, 1, 2, 2});
    EXPECT_EQ(display.Native(id)->presentations, 2);
    EXPECT_EQ(display.Native(id)->presented.Width(), 0);
    EXPECT_EQ(display.Native(id)->lastDirty.right, 2);
}

}  // namespace
