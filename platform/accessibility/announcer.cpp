/*
 * Turns window-tree events and picture changes into toolkit signals on the registry's objects.
 * Each handler looks up objects with Existing and creates one with ObjectFor only where a reader
 * must hear of something new, such as a top-level window as it shows or the focus. Signals go out
 * only when AnyoneListens. The text, caret and highlight memories kept on each object are updated
 * even when nobody listens, so the next change is still measured against what the box or menu
 * really held.
 */
#include "platform/accessibility/announcer.h"

#include "platform/base/codepage.h"
#include "platform/controls/text_access.h"
#include "platform/gdi/pictures.h"
#include "platform/windows/popup_menu.h"
#include "platform/windows/window_internal.h"

#include "platform/accessibility/atk_objects.h"  // GLib's headers after the layer's
#include "platform/accessibility/toolkit.h"

#include <algorithm>

namespace platform::accessibility {

namespace {

// Looks up without creating: a window nobody has asked about has no object and hears no signals.
AtkObject* Existing(HWND hwnd) { return ExistingObjectFor(Node::Window(hwnd)); }

void ChildrenChanged(AtkObject* parent, bool added, int index, AtkObject* child) {
    // A missing parent or child, or an index of -1 from a failed lookup, emits nothing.
    if (!parent || !child || index < 0) return;
    g_signal_emit_by_name(parent, added ? "children-changed::add" : "children-changed::remove",
                          static_cast<guint>(index), child);
}

// The focus as the toolkit tells it: the object's state, and the focus trackers that readers
// of older toolkits still follow.
void AnnounceFocus(AtkObject* object) {
    // Sets the object's focused state and also calls the deprecated focus tracker, which readers
    // of older toolkits still follow.
    atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_focus_tracker_notify(object);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// True only when the top-level window that holds hwnd carries WS_VISIBLE.
bool IsShownTopLevelOf(HWND hwnd) {
    const win::Window* top = win::TopLevelOf(hwnd);
    return top && (top->style & WS_VISIBLE);
}

// Where a top-level window stood among the shown ones, counted after it was hidden.
int FormerIndexAmongShown(HWND hwnd) {
    // Counts the shown top-level windows that come before hwnd in AllWindows order; hwnd is
    // already hidden, so it does not count itself. For example, with A shown, B hidden and C shown
    // ahead of hwnd, the result is 2. It is -1 when hwnd is not found, and ChildrenChanged then
    // emits nothing.
    int index = 0;
    for (HWND other : win::AllWindows()) {
        if (other == hwnd) return index;
        const win::Window* w = win::Find(other);
        if (w && w->IsTopLevel() && (w->style & WS_VISIBLE)) ++index;
    }
    return -1;
}

void EmitTextChange(AtkObject* object, bool inserted, bool bySystem, std::size_t at, std::u32string_view text) {
    // An empty span emits nothing, so ContentChanged can always call this for both the removal and
    // the insertion.
    if (text.empty()) return;
    const char* signal = inserted ? (bySystem ? "text-insert::system" : "text-insert")
                                  : (bySystem ? "text-remove::system" : "text-remove");
    const std::string utf8 = EncodeUtf8(text);
    // The offset and length are counts of characters (UTF-32 units), while the text itself goes
    // out as UTF-8.
    g_signal_emit_by_name(object, signal, static_cast<gint>(at), static_cast<gint>(text.size()), utf8.c_str());
}

}  // namespace

void Announcer::Created(HWND hwnd) {
    if (!AnyoneListens()) return;
    const win::Window* w = win::Find(hwnd);
    if (!w || w->IsTopLevel()) return;  // top-level windows are told of when they show
    AtkObject* parent = Existing(w->parent);
    if (!parent) return;  // nobody has seen the parent: nobody needs to hear of its children
    const Node child = Node::Window(hwnd);
    // The index is taken in the live tree, so it already includes the new child.
    ChildrenChanged(parent, true, IndexInParent(child), ObjectFor(child));
}

void Announcer::Destroying(HWND hwnd) {
    const win::Window* w = win::Find(hwnd);
    AtkObject* object = Existing(hwnd);
    // The children of a window that goes as a whole go with it, untold.
    const win::Window* parent = w ? win::Find(w->parent) : nullptr;
    // Told only while the parent still stands and its object exists; the registry forgets the
    // window either way.
    if (object && parent && !parent->destroying && AnyoneListens()) {
        ChildrenChanged(Existing(parent->handle), false, IndexInParent(Node::Window(hwnd)), object);
    }
    ForgetObjectsOfWindow(hwnd);
}

void Announcer::VisibilityChanged(HWND hwnd, bool visible) {
    const win::Window* w = win::Find(hwnd);
    if (!w || !AnyoneListens()) return;
    // A child window's visible state is its own flag, while showing also depends on its ancestors,
    // which IsWindowVisible checks.
    if (!w->IsTopLevel()) {
        if (AtkObject* object = Existing(hwnd)) {
            atk_object_notify_state_change(object, ATK_STATE_VISIBLE, visible);
            atk_object_notify_state_change(object, ATK_STATE_SHOWING, IsWindowVisible(hwnd) != FALSE);
        }
        return;
    }
    if (visible) {
        // A top-level window gets its object as it shows, whether or not anyone asked about it
        // before.
        AtkObject* object = ObjectFor(Node::Window(hwnd));
        ChildrenChanged(ApplicationObject(), true, IndexInParent(Node::Window(hwnd)), object);
        g_signal_emit_by_name(object, "create");
        atk_object_notify_state_change(object, ATK_STATE_VISIBLE, TRUE);
        atk_object_notify_state_change(object, ATK_STATE_SHOWING, TRUE);
        // A dialog is activated and given its focus before it shows; both are told now, after
        // the window itself.
        if (GetActiveWindow() == hwnd) {
            g_signal_emit_by_name(object, "activate");
            atk_object_notify_state_change(object, ATK_STATE_ACTIVE, TRUE);
        }
        // Focus already placed inside the new window is told here, because FocusMoved held it back
        // while the window was hidden.
        if (HWND focus = GetFocus(); focus && win::TopLevelOf(focus) == w)
            AnnounceFocus(ObjectFor(Node::Window(focus)));
        return;
    }
    AtkObject* object = Existing(hwnd);
    // A window nobody had seen is hidden without a word.
    if (!object) return;
    atk_object_notify_state_change(object, ATK_STATE_SHOWING, FALSE);
    atk_object_notify_state_change(object, ATK_STATE_VISIBLE, FALSE);
    // The index is counted after the hide, which is the position the window held among the
    // application's shown children.
    ChildrenChanged(ApplicationObject(), false, FormerIndexAmongShown(hwnd), object);
    g_signal_emit_by_name(object, "destroy");
    // A menu leaves the keyboard where it was: a reader goes back to what has the focus.
    if (RoleOf(Node::Window(hwnd)) == Role::Menu) {
        if (HWND focus = GetFocus()) AnnounceFocus(ObjectFor(Node::Window(focus)));
    }
}

void Announcer::EnabledChanged(HWND hwnd, bool enabled) {
    if (!AnyoneListens()) return;
    if (AtkObject* object = Existing(hwnd)) {
        atk_object_notify_state_change(object, ATK_STATE_ENABLED, enabled);
        // Both states follow the window's enabled flag together.
        atk_object_notify_state_change(object, ATK_STATE_SENSITIVE, enabled);
    }
}

void Announcer::TextSet(HWND hwnd) {
    if (!AnyoneListens()) return;
    // The notify makes readers ask again, and GetName then recomputes the name.
    if (AtkObject* object = Existing(hwnd)) g_object_notify(G_OBJECT(object), "accessible-name");
    // A label's text is also the name of the box it labels.
    if (const auto control = ControlLabelledBy(Node::Window(hwnd))) {
        if (AtkObject* labelled = ExistingObjectFor(*control)) g_object_notify(G_OBJECT(labelled), "accessible-name");
    }
}

void Announcer::FocusMoved(HWND from, HWND to) {
    if (!AnyoneListens()) return;
    if (from) {
        if (AtkObject* object = Existing(from)) atk_object_notify_state_change(object, ATK_STATE_FOCUSED, FALSE);
    }
    // The focus in a window not shown yet is told when the window shows.
    if (to && IsShownTopLevelOf(to)) AnnounceFocus(ObjectFor(Node::Window(to)));
}

void Announcer::ActivationMoved(HWND from, HWND to) {
    if (!AnyoneListens()) return;
    // win::Find skips a window that is already gone, whose object may have been forgotten.
    if (from && win::Find(from)) {
        if (AtkObject* object = Existing(from)) {
            atk_object_notify_state_change(object, ATK_STATE_ACTIVE, FALSE);
            g_signal_emit_by_name(object, "deactivate");
        }
    }
    // A hidden window gets no activation signal; VisibilityChanged tells it when the window shows.
    if (to && win::Find(to) && IsWindowVisible(to)) {
        AtkObject* object = ObjectFor(Node::Window(to));
        g_signal_emit_by_name(object, "activate");
        atk_object_notify_state_change(object, ATK_STATE_ACTIVE, TRUE);
    }
}

void Announcer::ContentChanged(HWND hwnd, bool bySystem) {
    AtkObject* object = Existing(hwnd);
    TextMemory* memory = TextMemoryOf(object);
    controls::TextAccess* box = controls::FindTextAccess(hwnd);
    // Only a box whose object exists has a memory, so boxes nobody has seen are skipped.
    if (!memory || !box) return;
    const std::u32string& now = box->Content();
    const std::u32string& before = memory->text;
    // What changed is what lies between the common start and the common end.
    std::size_t prefix = 0;
    while (prefix < now.size() && prefix < before.size() && now[prefix] == before[prefix]) ++prefix;
    std::size_t suffix = 0;
    // The common end is limited to what follows the common start, so the two never overlap: from
    // "aa" to "aaa", the common start is 2 and the common end is 0, giving one "a" inserted at 2.
    while (suffix < now.size() - prefix && suffix < before.size() - prefix &&
           now[now.size() - 1 - suffix] == before[before.size() - 1 - suffix]) {
        ++suffix;
    }
    const std::u32string removed = before.substr(prefix, before.size() - prefix - suffix);
    memory->text = now;
    if (!AnyoneListens()) return;  // the memory stays right for the readers to come
    // The removal goes before the insertion, both at the same offset, so a replacement reads as
    // the old text going and the new text coming.
    EmitTextChange(object, false, bySystem, prefix, removed);
    EmitTextChange(object, true, bySystem, prefix,
                   std::u32string_view(now).substr(prefix, now.size() - prefix - suffix));
}

void Announcer::CaretMoved(HWND hwnd) {
    AtkObject* object = Existing(hwnd);
    TextMemory* memory = TextMemoryOf(object);
    controls::TextAccess* box = controls::FindTextAccess(hwnd);
    if (!memory || !box) return;
    // A change of text is told before the caret that it moved.
    if (memory->text != box->Content()) ContentChanged(hwnd, false);
    const std::size_t caret = box->CaretPosition();
    const auto [start, end] = box->SelectionRange();
    // Changes are measured against the memory, so repeated events with nothing new emit nothing.
    const bool caretMoved = caret != memory->caret;
    const bool selectionChanged = start != memory->selectionStart || end != memory->selectionEnd;
    memory->caret = caret;
    memory->selectionStart = start;
    memory->selectionEnd = end;
    if (!AnyoneListens()) return;
    if (caretMoved) g_signal_emit_by_name(object, "text-caret-moved", static_cast<gint>(caret));
    if (selectionChanged) g_signal_emit_by_name(object, "text-selection-changed");
}

void Announcer::MenuItemHighlighted(HWND menu) {
    const auto view = win::ViewPopupMenu(menu);
    AtkObject* menuObject = Existing(menu);
    int* memory = HighlightMemoryOf(menuObject);
    // Nothing happens for a window that is not a popup menu, a menu nobody has seen, or a
    // highlight that has not moved.
    if (!view || !memory || *memory == view->highlighted) return;
    if (!AnyoneListens()) {
        *memory = view->highlighted;
        return;
    }
    // -1 stands for no highlighted item, both in the memory and in the view.
    if (*memory >= 0) {
        if (AtkObject* old = ExistingObjectFor(Node::MenuItem(menu, *memory))) {
            atk_object_notify_state_change(old, ATK_STATE_SELECTED, FALSE);
            atk_object_notify_state_change(old, ATK_STATE_FOCUSED, FALSE);
        }
    }
    *memory = view->highlighted;
    if (*memory >= 0) {
        // The newly highlighted item gets its object here, so readers can follow it even if it was
        // never asked about.
        AtkObject* item = ObjectFor(Node::MenuItem(menu, *memory));
        atk_object_notify_state_change(item, ATK_STATE_SELECTED, TRUE);
        AnnounceFocus(item);
    }
}

void Announcer::PictureChanged(HWND hwnd) {
    AtkObject* window = Existing(hwnd);
    // Only a window whose object exists reports its picture.
    if (!window || !AnyoneListens()) return;
    const Node pictureNode = Node::Picture(hwnd);
    AtkObject* object = ExistingObjectFor(pictureNode);
    const auto picture = gdi::PictureIn(hwnd);
    // Three cases: a picture that appears is added, one that disappears is removed and forgotten,
    // and one that is still there reports new bounds.
    if (picture && !object) {
        AtkObject* added = ObjectFor(pictureNode);
        ChildrenChanged(window, true, IndexInParent(pictureNode), added);
    } else if (!picture && object) {
        // The picture was the last child, after the windows.
        const win::Window* w = win::Find(hwnd);
        ChildrenChanged(window, false, w ? static_cast<int>(w->children.size()) : 0, object);
        ForgetObject(pictureNode);
    } else if (picture && object) {
        if (const auto r = ScreenRect(pictureNode)) {
            AtkRectangle bounds{r->left, r->top, r->right - r->left, r->bottom - r->top};
            g_signal_emit_by_name(object, "bounds-changed", &bounds);
        }
    }
}

}  // namespace platform::accessibility
