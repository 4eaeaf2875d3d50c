/*
 * Answers accessibility questions about a Node by reading the window layer's live state on every
 * call. The answers cover the role, name, states, tree position, screen rectangle, key binding,
 * and the click and focus actions. A node is the application, a window, a popup menu item (a
 * window plus an index) or a window's picture. Nothing is cached, so a node whose window or item
 * has gone reports defunct, empty or failing answers. Menu-item answers go through MenuOf, which
 * checks the index against the menu as it is now.
 */
#include "platform/accessibility/node.h"

#include <algorithm>

#include "platform/base/codepage.h"
#include "platform/controls/dialog_internal.h"
#include "platform/gdi/pictures.h"
#include "platform/windows/popup_menu.h"
#include "platform/windows/window_internal.h"

namespace platform::accessibility {

namespace {

// The application has no window. Any other node is looked up by its handle, which gives null once
// the window is destroyed.
win::Window* WindowOf(const Node& node) {
    return node.kind == Node::Kind::Application ? nullptr : win::Find(node.window);
}

// Only the text types of SS_TYPEMASK count; icons, bitmaps, frames and rectangles do not.
bool IsTextStatic(DWORD style) {
    switch (style & SS_TYPEMASK) {
        case SS_LEFT:
        case SS_CENTER:
        case SS_RIGHT:
        case SS_SIMPLE:
        case SS_LEFTNOWORDWRAP: return true;
        default: return false;
    }
}

Role RoleOfWindow(const win::Window& w) {
    // For the dialog class, a child dialog is a panel, and a top-level one is split into message
    // box, frame or dialog.
    if (w.className == "#32770") {
        if (!w.IsTopLevel()) return Role::Panel;
        if (controls::IsMessageBox(w.handle)) return Role::Alert;
        // The program's own window stands on the task bar; the rest belong to it.
        if ((w.exStyle & WS_EX_APPWINDOW) || !w.owner) return Role::Frame;
        return Role::Dialog;
    }
    if (w.className == "#32768") return Role::Menu;
    if (w.className == "Button") return Role::PushButton;
    if (w.className == "Edit") return Role::Text;
    if (w.className == "Static") {
        const DWORD type = w.style & SS_TYPEMASK;
        if (type == SS_ICON) return Role::Icon;
        if (type == SS_BITMAP || type == SS_ENHMETAFILE) return Role::Image;
        if (IsTextStatic(w.style)) return Role::Label;
        return Role::Panel;  // the frames and rectangles
    }
    // Any other class gets the generic window role.
    return Role::Window;
}

// A control's top-level window takes no input while a modal window it owns is open.
bool TopLevelTakesInput(HWND hwnd) {
    const win::Window* top = win::TopLevelOf(hwnd);
    return top && !(top->style & WS_DISABLED);
}

std::optional<win::PopupMenuView> MenuOf(const Node& node) {
    if (node.kind != Node::Kind::MenuItem) return std::nullopt;
    auto view = win::ViewPopupMenu(node.window);
    // A negative or out-of-range index gives none, so every caller that has a view may index
    // `items` with `node.item` directly.
    if (!view || node.item < 0 || static_cast<std::size_t>(node.item) >= view->items.size()) return std::nullopt;
    return view;
}

// Shifts a client rectangle by the screen position of the client origin. With the origin at
// (100,200), the rectangle (5,5,50,20) becomes (105,205,150,220).
RECT ScreenRectOfClient(HWND hwnd, const RECT& client) {
    POINT origin{0, 0};
    ClientToScreen(hwnd, &origin);
    return RECT{client.left + origin.x, client.top + origin.y, client.right + origin.x, client.bottom + origin.y};
}

}  // namespace

// Drops each single "&" and keeps the character after it; a lone "&" at the end is dropped. For
// example, "&&Save &As" becomes "&Save As".
std::u32string WithoutMnemonicMarkers(std::u32string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == U'&' && i + 1 < text.size()) ++i;  // "&&" stands for one "&"
        else if (text[i] == U'&') continue;
        out.push_back(text[i]);
    }
    return out;
}

// Returns the first character after a single "&", skipping "&&". ASCII capitals become lower case,
// and 0 means there is no mnemonic. For example, "Save &As" gives 'a'.
char32_t MnemonicOf(std::u32string_view text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != U'&') continue;
        if (text[i + 1] == U'&') {
            ++i;
            continue;
        }
        const char32_t c = text[i + 1];
        return (c >= U'A' && c <= U'Z') ? c + 0x20 : c;
    }
    return 0;
}

// Splits at every "+" that is not the last character. "Ctrl+Shift+S" gives "<Control><Shift>s",
// and "Ctrl++" gives "<Control>+". An unknown modifier is wrapped in angle brackets as it stands.
std::string AcceleratorName(std::u32string_view shortcut) {
    std::string modifiers;
    std::u32string_view rest = shortcut;
    for (;;) {
        const auto plus = rest.find(U'+');
        // A "+" at the end is the key itself.
        if (plus == std::u32string_view::npos || plus + 1 == rest.size()) break;
        const std::u32string_view part = rest.substr(0, plus);
        if (part == U"Ctrl") modifiers += "<Control>";
        else if (part == U"Alt") modifiers += "<Alt>";
        else if (part == U"Shift") modifiers += "<Shift>";
        else modifiers.append("<").append(EncodeUtf8(part)).append(">");
        rest = rest.substr(plus + 1);
    }
    std::u32string key(rest);
    // A letter is named by its lower case, as the toolkit's accelerators are.
    if (key.size() == 1 && key[0] >= U'A' && key[0] <= U'Z') key[0] += 0x20;
    return modifiers + EncodeUtf8(key);
}

bool Exists(const Node& node) {
    switch (node.kind) {
        case Node::Kind::Application: return true;
        case Node::Kind::Window: return win::Find(node.window) != nullptr;
        case Node::Kind::MenuItem: return MenuOf(node).has_value();
        // A picture exists only while its window exists and still has a picture.
        case Node::Kind::Picture: return win::Find(node.window) && gdi::PictureIn(node.window).has_value();
    }
    return false;
}

Role RoleOf(const Node& node) {
    switch (node.kind) {
        case Node::Kind::Application: return Role::Application;
        case Node::Kind::Picture: return Role::Image;
        case Node::Kind::MenuItem: {
            const auto menu = MenuOf(node);
            return menu && menu->items[static_cast<std::size_t>(node.item)].separator ? Role::Separator
                                                                                      : Role::MenuItem;
        }
        case Node::Kind::Window: break;
    }
    const win::Window* w = WindowOf(node);
    // A window that has gone reports the generic window role.
    return w ? RoleOfWindow(*w) : Role::Window;
}

std::string NameOf(const Node& node) {
    if (node.kind == Node::Kind::MenuItem) {
        const auto menu = MenuOf(node);
        return menu ? EncodeUtf8(WithoutMnemonicMarkers(menu->items[static_cast<std::size_t>(node.item)].text))
                    : std::string();
    }
    const win::Window* w = node.kind == Node::Kind::Window ? WindowOf(node) : nullptr;
    if (!w) return {};
    switch (RoleOfWindow(*w)) {
        case Role::PushButton: return EncodeUtf8(WithoutMnemonicMarkers(w->text));
        // A label styled SS_NOPREFIX shows its "&" literally, so its text is kept as it is.
        case Role::Label: return EncodeUtf8((w->style & SS_NOPREFIX) ? w->text : WithoutMnemonicMarkers(w->text));
        case Role::Text:
            // An edit box takes the name of the label just before it. The recursion stops there,
            // because a label's own name comes from its text.
            if (const auto label = LabelOf(node)) return NameOf(*label);
            return {};
        case Role::Icon:
        case Role::Image:
        case Role::Panel: return {};  // their text is a resource name or nothing
        default: return EncodeUtf8(w->text);
    }
}

States StatesOf(const Node& node) {
    // The application has no states, and a node that has gone reports only defunct.
    if (node.kind == Node::Kind::Application) return 0;
    if (!Exists(node)) return kDefunct;
    if (node.kind == Node::Kind::MenuItem) {
        const auto menu = MenuOf(node);
        // Exists has already checked that MenuOf has a value here.
        const win::MenuItem& item = menu->items[static_cast<std::size_t>(node.item)];
        States s = IsWindowVisible(node.window) ? (kVisible | kShowing) : 0;
        // A separator is only visible and showing, never selectable or enabled.
        if (item.separator) return s;
        s |= kSelectable;
        if (!item.grayed) s |= kEnabled | kSensitive;
        // The menu's highlighted item is both selected and focused.
        if (menu->highlighted == node.item) s |= kSelected | kFocused;
        return s;
    }
    if (node.kind == Node::Kind::Picture) {
        // A picture is always visible and enabled; whether it is showing follows its window.
        States s = kVisible | kEnabled | kSensitive;
        if (IsWindowVisible(node.window)) s |= kShowing;
        return s;
    }
    // Exists has already found the window.
    const win::Window& w = *WindowOf(node);
    States s = 0;
    if (w.style & WS_VISIBLE) s |= kVisible;
    // kVisible comes from the window's own style, while IsWindowVisible also needs every ancestor
    // to be visible.
    if (IsWindowVisible(w.handle)) s |= kShowing;
    if (!(w.style & WS_DISABLED)) s |= kEnabled | kSensitive;
    if (GetFocus() == w.handle) s |= kFocused;
    const Role role = RoleOfWindow(w);
    switch (role) {
        case Role::Frame:
        case Role::Dialog:
        case Role::Alert:
            if (GetActiveWindow() == w.handle) s |= kActive;
            // A frame is never modal; an owned dialog or alert is.
            if (role != Role::Frame && w.owner) s |= kModal;
            break;
        case Role::PushButton:
            s |= kFocusable;
            if ((w.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) s |= kDefault;
            break;
        case Role::Text:
            s |= kFocusable | kSelectableText;
            s |= (w.style & ES_MULTILINE) ? kMultiLine : kSingleLine;
            if (!(w.style & ES_READONLY)) s |= kEditable;
            break;
        default: break;
    }
    return s;
}

std::vector<Node> ChildrenOf(const Node& node) {
    std::vector<Node> children;
    if (node.kind == Node::Kind::Application) {
        for (HWND hwnd : win::AllWindows()) {
            const win::Window* w = win::Find(hwnd);
            // Only visible top-level windows are children, in the order AllWindows gives them.
            if (w && w->IsTopLevel() && (w->style & WS_VISIBLE)) children.push_back(Node::Window(hwnd));
        }
        return children;
    }
    if (node.kind != Node::Kind::Window) return children;
    const win::Window* w = WindowOf(node);
    if (!w) return children;
    // A popup menu window's children are its items, separators included, instead of its child
    // windows.
    if (const auto menu = win::ViewPopupMenu(w->handle)) {
        for (std::size_t i = 0; i < menu->items.size(); ++i)
            children.push_back(Node::MenuItem(w->handle, static_cast<int>(i)));
        return children;
    }
    for (HWND child : w->children) children.push_back(Node::Window(child));
    // The picture comes last, after the child windows.
    if (gdi::PictureIn(w->handle)) children.push_back(Node::Picture(w->handle));
    return children;
}

Node ParentOf(const Node& node) {
    if (node.kind == Node::Kind::MenuItem || node.kind == Node::Kind::Picture) return Node::Window(node.window);
    const win::Window* w = WindowOf(node);
    if (w && w->parent) return Node::Window(w->parent);
    // Top-level windows, and windows that have gone, sit under the application.
    return Node::Application();
}

int IndexInParent(const Node& node) {
    // The index comes from rebuilding the parent's child list. It is -1 for the application, for a
    // node that has gone, or for a node the list leaves out, such as a hidden top-level window.
    if (node.kind == Node::Kind::Application || !Exists(node)) return -1;
    const std::vector<Node> siblings = ChildrenOf(ParentOf(node));
    const auto it = std::find(siblings.begin(), siblings.end(), node);
    return it == siblings.end() ? -1 : static_cast<int>(it - siblings.begin());
}

// A control's label is its immediately preceding sibling, if that sibling has the label role.
std::optional<Node> LabelOf(const Node& control) {
    const win::Window* w = WindowOf(control);
    if (!w || control.kind != Node::Kind::Window || w->IsTopLevel()) return std::nullopt;
    // Buttons and statics carry their own text; the rule names the controls that don't.
    const Role role = RoleOfWindow(*w);
    if (role == Role::PushButton || role == Role::Label || role == Role::Icon || role == Role::Panel)
        return std::nullopt;
    const win::Window* parent = win::Find(w->parent);
    if (!parent) return std::nullopt;
    const auto it = std::find(parent->children.begin(), parent->children.end(), w->handle);
    // The first child has no sibling before it.
    if (it == parent->children.begin() || it == parent->children.end()) return std::nullopt;
    const win::Window* before = win::Find(*(it - 1));
    if (!before || RoleOfWindow(*before) != Role::Label) return std::nullopt;
    return Node::Window(before->handle);
}

// Looks at the next sibling and confirms the match through LabelOf, so the two directions always
// agree. A label followed by a push button therefore labels nothing.
std::optional<Node> ControlLabelledBy(const Node& label) {
    const win::Window* w = WindowOf(label);
    if (!w || label.kind != Node::Kind::Window || RoleOfWindow(*w) != Role::Label) return std::nullopt;
    const win::Window* parent = win::Find(w->parent);
    if (!parent) return std::nullopt;
    const auto it = std::find(parent->children.begin(), parent->children.end(), w->handle);
    if (it == parent->children.end() || it + 1 == parent->children.end()) return std::nullopt;
    const Node next = Node::Window(*(it + 1));
    const auto labelOfNext = LabelOf(next);
    if (labelOfNext && *labelOfNext == label) return next;
    return std::nullopt;
}

std::optional<RECT> ScreenRect(const Node& node) {
    switch (node.kind) {
        case Node::Kind::Application: return std::nullopt;
        case Node::Kind::Window: {
            RECT r;
            if (!GetWindowRect(node.window, &r)) return std::nullopt;
            return r;
        }
        case Node::Kind::MenuItem: {
            const auto menu = MenuOf(node);
            // The item's rectangle may be missing even when the item exists.
            if (!menu || static_cast<std::size_t>(node.item) >= menu->itemRects.size()) return std::nullopt;
            return ScreenRectOfClient(node.window, menu->itemRects[static_cast<std::size_t>(node.item)]);
        }
        case Node::Kind::Picture: {
            const auto picture = gdi::PictureIn(node.window);
            if (!picture || !win::Find(node.window)) return std::nullopt;
            return ScreenRectOfClient(node.window, picture->rect);
        }
    }
    return std::nullopt;
}

std::optional<POINT> TopLevelOrigin(const Node& node) {
    if (node.kind == Node::Kind::Application) return std::nullopt;
    const win::Window* top = win::TopLevelOf(node.window);
    if (!top) return std::nullopt;
    // The top-left corner of the top-level window's rect, as the window layer holds it.
    return POINT{top->rect.left, top->rect.top};
}

bool HasClickAction(const Node& node) {
    const Role role = RoleOf(node);
    return role == Role::PushButton || role == Role::MenuItem;
}

// A menu item is chosen through the window layer. A push button only has BM_CLICK posted to it, so
// the press happens when the message is dispatched, and the result says only whether the post
// succeeded.
bool Click(const Node& node) {
    if (node.kind == Node::Kind::MenuItem) return win::ChoosePopupMenuItem(node.window, node.item);
    if (node.kind != Node::Kind::Window || RoleOf(node) != Role::PushButton) return false;
    // What the mouse can't reach, the action doesn't press either.
    if (!IsWindowVisible(node.window) || !IsWindowEnabled(node.window) || !TopLevelTakesInput(node.window))
        return false;
    return PostMessageA(node.window, BM_CLICK, 0, 0) != FALSE;
}

// A menu item gives "mnemonic;;accelerator": "&Open" with "Ctrl+O" gives "o;;<Control>o", and an
// item with only the shortcut gives ";;<Control>o". A push button gives "<Alt>" plus its mnemonic.
std::string KeyBindingOf(const Node& node) {
    if (node.kind == Node::Kind::MenuItem) {
        const auto menu = MenuOf(node);
        if (!menu) return {};
        const win::MenuItem& item = menu->items[static_cast<std::size_t>(node.item)];
        if (item.separator) return {};
        const char32_t mnemonic = MnemonicOf(item.text);
        const std::string accelerator = item.shortcut.empty() ? std::string() : AcceleratorName(item.shortcut);
        if (!mnemonic && accelerator.empty()) return {};
        return (mnemonic ? EncodeUtf8(std::u32string(1, mnemonic)) : std::string()) + ";;" + accelerator;
    }
    if (RoleOf(node) != Role::PushButton) return {};
    const char32_t mnemonic = MnemonicOf(win::WindowText(node.window));
    return mnemonic ? std::string("<Alt>").append(EncodeUtf8(std::u32string(1, mnemonic))) : std::string();
}

bool Focus(const Node& node) {
    if (node.kind != Node::Kind::Window) return false;
    const win::Window* w = WindowOf(node);
    if (!w || !IsWindowVisible(w->handle) || !IsWindowEnabled(w->handle) || !TopLevelTakesInput(w->handle))
        return false;
    // A top-level window is activated rather than focused, and one styled WS_EX_NOACTIVATE is
    // refused.
    if (w->IsTopLevel()) {
        if (w->exStyle & WS_EX_NOACTIVATE) return false;
        SetActiveWindow(w->handle);
        // Success is judged by reading the active window back.
        return GetActiveWindow() == w->handle;
    }
    const Role role = RoleOfWindow(*w);
    // Only push buttons and edit boxes take focus through this action.
    if (role != Role::PushButton && role != Role::Text) return false;
    SetFocus(w->handle);
    return GetFocus() == w->handle;
}

}  // namespace platform::accessibility
