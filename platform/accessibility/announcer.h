// Tells assistive technologies what changes in the window tree, as toolkit signals on the
// objects of atk_objects.h: windows coming and going, focus, activation, the text, caret and
// selection of boxes, the highlighted menu item, the picture in a window.
#pragma once

#include "platform/windows/window_events.h"

namespace platform::accessibility {

class Announcer final : public win::WindowListener {
public:
    void Created(HWND hwnd) override;
    void Destroying(HWND hwnd) override;
    void VisibilityChanged(HWND hwnd, bool visible) override;
    void EnabledChanged(HWND hwnd, bool enabled) override;
    void TextSet(HWND hwnd) override;
    void FocusMoved(HWND from, HWND to) override;
    void ActivationMoved(HWND from, HWND to) override;
    void ContentChanged(HWND hwnd, bool bySystem) override;
    void CaretMoved(HWND hwnd) override;
    void MenuItemHighlighted(HWND menu) override;
    // A picture came, went or moved in the window (gdi/pictures.h).
    void PictureChanged(HWND hwnd);
};

}  // namespace platform::accessibility
