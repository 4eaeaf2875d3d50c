#pragma once

#include <optional>
#include <span>
#include <vector>

#include "platform/windows/menu_internal.h"

namespace platform::win {

// Shows the items at a screen point and runs the menu until one is chosen (its id) or the
// menu is dismissed (0). From the keyboard, the first item starts highlighted.
UINT RunPopupMenu(HWND owner, const std::vector<MenuItem>& items, int screenX, int screenY, bool fromKeyboard);

// A running menu as readers beside the program see it (assistive technologies): its items, where
// each lies in the menu window's client area, and the highlighted one (-1 for none). Valid until
// the menu changes.
struct PopupMenuView {
    std::span<const MenuItem> items;
    std::span<const RECT> itemRects;
    int highlighted = -1;
};
std::optional<PopupMenuView> ViewPopupMenu(HWND popup);

// Chooses an item of a running menu as a click on it does; false for a separator, a grayed item
// or a menu that is already ending.
bool ChoosePopupMenuItem(HWND popup, int index);

}  // namespace platform::win
