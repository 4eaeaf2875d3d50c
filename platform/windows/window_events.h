// What happens in the window tree, told to a reader beside the program (the accessibility layer,
// for assistive technologies). There is one listener or none; with none, every place that tells
// costs a single test of a pointer.
#pragma once

#include "platform/base/windef.h"

namespace platform::win {

class WindowListener {
public:
    virtual ~WindowListener() = default;

    // A window and its place in the tree exist (children: in their parent's list).
    virtual void Created(HWND hwnd) = 0;
    // The window is about to go: its children are gone, it is still in its parent's list.
    virtual void Destroying(HWND hwnd) = 0;
    virtual void VisibilityChanged(HWND hwnd, bool visible) = 0;
    virtual void EnabledChanged(HWND hwnd, bool enabled) = 0;
    // The window's own text (a caption, a label, a button's text) was set.
    virtual void TextSet(HWND hwnd) = 0;
    virtual void FocusMoved(HWND from, HWND to) = 0;
    virtual void ActivationMoved(HWND from, HWND to) = 0;
    // The text of a box changed; `bySystem` when the program set it rather than the user typed.
    virtual void ContentChanged(HWND hwnd, bool bySystem) = 0;
    // The caret or the selection of a box moved.
    virtual void CaretMoved(HWND hwnd) = 0;
    // The highlighted item of a popup menu changed.
    virtual void MenuItemHighlighted(HWND menu) = 0;
};

void SetWindowListener(WindowListener* listener);

namespace detail {
extern WindowListener* windowListener;
}

// The listener, or null when nobody listens.
inline WindowListener* Listener() { return detail::windowListener; }

}  // namespace platform::win
