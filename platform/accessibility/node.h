// What an assistive technology sees of the program, read from the window tree as it is now: the
// application, its shown top-level windows, their controls in tab order, the items of a running
// menu and the picture drawn into a window. Nothing here is kept between calls except by the
// caller, and nothing here knows the accessibility toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/windef.h"

namespace platform::accessibility {

struct Node {
    enum class Kind : std::uint8_t { Application, Window, MenuItem, Picture };
    Kind kind = Kind::Application;
    HWND window = nullptr;  // the window itself, the running menu's or the picture's
    int item = 0;  // a menu item's index in its menu

    static Node Application() { return Node{}; }
    static Node Window(HWND hwnd) { return Node{Kind::Window, hwnd, 0}; }
    static Node MenuItem(HWND menu, int index) { return Node{Kind::MenuItem, menu, index}; }
    static Node Picture(HWND hwnd) { return Node{Kind::Picture, hwnd, 0}; }

    friend bool operator==(const Node&, const Node&) = default;
};

struct NodeHash {
    std::size_t operator()(const Node& n) const {
        return std::hash<const void*>()(n.window) * 31 + static_cast<std::size_t>(n.kind) * 7 +
            static_cast<std::size_t>(n.item);
    }
};

enum class Role {
    Application,
    Frame,  // the program's main window
    Dialog,  // any other dialog
    Alert,  // a message box
    Menu,  // a running popup menu
    MenuItem,
    Separator,
    PushButton,
    Label,
    Text,  // an edit box
    Panel,  // a frame drawn around an area
    Image,  // the picture drawn into a window
    Icon,
    Window,  // anything else
};

enum State : std::uint32_t {
    kActive = 1u << 0,
    kDefault = 1u << 1,
    kDefunct = 1u << 2,
    kEditable = 1u << 3,
    kEnabled = 1u << 4,
    kFocusable = 1u << 5,
    kFocused = 1u << 6,
    kModal = 1u << 7,
    kMultiLine = 1u << 8,
    kSelectable = 1u << 9,
    kSelected = 1u << 10,
    kSelectableText = 1u << 11,
    kSensitive = 1u << 12,
    kShowing = 1u << 13,
    kSingleLine = 1u << 14,
    kVisible = 1u << 15,
};
using States = std::uint32_t;

// Whether the node is still there: its window exists, the menu still has the item, the window
// still shows a picture. Top-level windows are there while they are shown.
bool Exists(const Node& node);

Role RoleOf(const Node& node);
// UTF-8, without mnemonic markers. An edit box is named by its label.
std::string NameOf(const Node& node);
States StatesOf(const Node& node);
std::vector<Node> ChildrenOf(const Node& node);
// The application for a top-level window and for the application itself.
Node ParentOf(const Node& node);
// -1 when the node is gone or is the application.
int IndexInParent(const Node& node);

// The dialog manager's rule: a static text right before a control in tab order is its label.
std::optional<Node> LabelOf(const Node& control);
std::optional<Node> ControlLabelledBy(const Node& label);

// Screen rectangle in the layer's pixels.
std::optional<RECT> ScreenRect(const Node& node);
// Position of the node's top-left in its top-level window, for window-relative coordinates.
std::optional<POINT> TopLevelOrigin(const Node& node);

// Push buttons and menu items have one action, "click".
bool HasClickAction(const Node& node);
// Does what a click does: a push button's BN_CLICKED is posted (so the program's handler runs
// from its own message loop, not from inside the caller), a menu item is chosen. False when a
// click would do nothing: the button is hidden or disabled, its window blocked by a modal one,
// the item grayed.
bool Click(const Node& node);
// The action's key binding in the toolkit's form: "<Alt>y" for a button's mnemonic, and for a
// menu item "mnemonic;;accelerator" ("c;;<Alt>F4").
std::string KeyBindingOf(const Node& node);

// Gives a control the keyboard focus as a click would; false when it can't take it.
bool Focus(const Node& node);

// Pure helpers, for the tests too.
std::u32string WithoutMnemonicMarkers(std::u32string_view text);
// The lower-cased character after a single "&", or 0.
char32_t MnemonicOf(std::u32string_view text);
// "Alt+F4" -> "<Alt>F4", "Ctrl+Z" -> "<Control>z".
std::string AcceleratorName(std::u32string_view shortcut);

}  // namespace platform::accessibility
