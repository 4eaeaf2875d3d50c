// The object types: one base type for every node (the object itself and where it lies on the
// screen), and types that add what a kind of node offers: the window signals of a top-level
// window, the click of a button or a menu item, the text of an edit box (and its editing unless
// it is read-only), the picture's size.
//
// The file is long because GObject types are declared and registered together with their
// interface tables, and each table's functions are small C callbacks on one shared node type;
// splitting them would spread one type's registration over several files.
#include "platform/accessibility/text_units.h"
#include "platform/base/codepage.h"
#include "platform/controls/text_access.h"
#include "platform/windows/popup_menu.h"
#include "platform/windows/window_internal.h"

#include "platform/accessibility/atk_objects.h"  // GLib's headers after the layer's

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>

namespace platform::accessibility {

namespace {

// What every object keeps: its node, and the strings handed out as "owned by the object", which
// stay valid until the next call.
struct ObjectState {
    // Which window, item, picture or application this object stands for; every callback answers
    // from it.
    Node node;
    // Keeps the string that GetName hands out, so the returned pointer stays valid until the next
    // call.
    std::string name;
    std::string keyBinding;
    // The box's text, caret and selection as last told; Announcer compares the box against it.
    TextMemory text;
    // The menu item last told as highlighted; -1 means none.
    int highlighted = -1;
};

}  // namespace

}  // namespace platform::accessibility

using platform::accessibility::ObjectState;

extern "C" {

// Its own field follows the AtkObject parent, so the GObject casts reach it; ObjectState is a C++
// type, so it lives in storage and is constructed and destroyed by hand.
struct KomaloreAccessible {
    AtkObject parent;
    ObjectState* state;  // placement-made in the instance's own storage below
    alignas(ObjectState) unsigned char storage[sizeof(ObjectState)];
};
struct KomaloreAccessibleClass {
    AtkObjectClass parent;
};

// Sub-types add interfaces only.
struct KomaloreWindowAccessible {
    KomaloreAccessible parent;
};
struct KomaloreWindowAccessibleClass {
    KomaloreAccessibleClass parent;
};
struct KomaloreActionAccessible {
    KomaloreAccessible parent;
};
struct KomaloreActionAccessibleClass {
    KomaloreAccessibleClass parent;
};
struct KomaloreTextAccessible {
    KomaloreAccessible parent;
};
struct KomaloreTextAccessibleClass {
    KomaloreAccessibleClass parent;
};
struct KomaloreEditableAccessible {
    KomaloreTextAccessible parent;
};
struct KomaloreEditableAccessibleClass {
    KomaloreTextAccessibleClass parent;
};
struct KomaloreImageAccessible {
    KomaloreAccessible parent;
};
struct KomaloreImageAccessibleClass {
    KomaloreAccessibleClass parent;
};

}  // extern "C"

namespace platform::accessibility {

namespace {

// Valid only for instances of these types; NodeOf checks the type for callers outside the
// callbacks.
ObjectState& StateOf(gpointer object) { return *reinterpret_cast<KomaloreAccessible*>(object)->state; }
const Node& NodeOfObject(gpointer object) { return StateOf(object).node; }

std::string Utf8Of(std::u32string_view text) { return EncodeUtf8(text); }
gchar* NewUtf8(std::u32string_view text) { return g_strdup(Utf8Of(text).c_str()); }

// --- The registry ---------------------------------------------------------------------------

struct Registry {
    // At most one object per node, and the registry holds the reference that g_object_new gave it.
    std::unordered_map<Node, AtkObject*, NodeHash> objects;
    AtkObject* application = nullptr;
    std::string applicationName;
};

Registry& Objects() {
    static Registry registry;
    return registry;
}

// --- AtkObject --------------------------------------------------------------------------------

AtkStateType AtkStateOf(State s) {
    // Maps each single-bit State to its toolkit state; any other value gives ATK_STATE_INVALID.
    switch (s) {
        case kActive: return ATK_STATE_ACTIVE;
        case kDefault: return ATK_STATE_DEFAULT;
        case kDefunct: return ATK_STATE_DEFUNCT;
        case kEditable: return ATK_STATE_EDITABLE;
        case kEnabled: return ATK_STATE_ENABLED;
        case kFocusable: return ATK_STATE_FOCUSABLE;
        case kFocused: return ATK_STATE_FOCUSED;
        case kModal: return ATK_STATE_MODAL;
        case kMultiLine: return ATK_STATE_MULTI_LINE;
        case kSelectable: return ATK_STATE_SELECTABLE;
        case kSelected: return ATK_STATE_SELECTED;
        case kSelectableText: return ATK_STATE_SELECTABLE_TEXT;
        case kSensitive: return ATK_STATE_SENSITIVE;
        case kShowing: return ATK_STATE_SHOWING;
        case kSingleLine: return ATK_STATE_SINGLE_LINE;
        case kVisible: return ATK_STATE_VISIBLE;
    }
    return ATK_STATE_INVALID;
}

const gchar* GetName(AtkObject* object) {
    ObjectState& s = StateOf(object);
    // Recomputed on every call, so a changed window text shows without keeping anything else up to
    // date.
    s.name = s.node.kind == Node::Kind::Application ? Objects().applicationName : NameOf(s.node);
    return s.name.c_str();
}

AtkObject* GetParent(AtkObject* object) {
    const Node& node = NodeOfObject(object);
    // The application object is the root, and a node that no longer exists answers as if it had no
    // parent.
    if (node.kind == Node::Kind::Application || !Exists(node)) return nullptr;
    return ObjectFor(ParentOf(node));
}

gint GetNChildren(AtkObject* object) {
    const Node& node = NodeOfObject(object);
    return Exists(node) ? static_cast<gint>(ChildrenOf(node).size()) : 0;
}

AtkObject* RefChild(AtkObject* object, gint index) {
    const Node& node = NodeOfObject(object);
    if (index < 0 || !Exists(node)) return nullptr;
    // The children are listed anew on every call; an index past their end gives null.
    const std::vector<Node> children = ChildrenOf(node);
    if (static_cast<std::size_t>(index) >= children.size()) return nullptr;
    // The returned reference belongs to the caller, on top of the one the registry keeps.
    return ATK_OBJECT(g_object_ref(ObjectFor(children[static_cast<std::size_t>(index)])));
}

gint GetIndexInParent(AtkObject* object) { return IndexInParent(NodeOfObject(object)); }

AtkRole GetRole(AtkObject* object) { return AtkRoleOf(RoleOf(NodeOfObject(object))); }

AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    const States states = StatesOf(NodeOfObject(object));
    // Walks each single bit from 1 up to kVisible, the highest state; the bit != 0 test ends the
    // loop if the shift overflows.
    for (std::uint32_t bit = 1; bit != 0 && bit <= kVisible; bit <<= 1) {
        if (states & bit) atk_state_set_add_state(set, AtkStateOf(static_cast<State>(bit)));
    }
    return set;
}

AtkRelationSet* RefRelationSet(AtkObject* object) {
    AtkRelationSet* set = atk_relation_set_new();
    const Node& node = NodeOfObject(object);
    auto relate = [&](AtkRelationType type, const Node& target) {
        // Looking up the target may create its object, and the relation refers to that object.
        AtkObject* targets[1] = {ObjectFor(target)};
        AtkRelation* relation = atk_relation_new(targets, 1, type);
        atk_relation_set_add(set, relation);
        // The set holds its own reference, so the one from atk_relation_new is dropped here.
        g_object_unref(relation);
    };
    if (const auto label = LabelOf(node)) relate(ATK_RELATION_LABELLED_BY, *label);
    if (const auto control = ControlLabelledBy(node)) relate(ATK_RELATION_LABEL_FOR, *control);
    return set;
}

// --- AtkComponent ------------------------------------------------------------------------------

// The rectangle in the coordinates asked for: the screen, the top-level window or the parent.
std::optional<RECT> RectIn(const Node& node, const RECT& screen, AtkCoordType coords) {
    RECT r = screen;
    std::optional<POINT> origin;
    // For window coordinates the origin is the top-level window's; without one the rectangle
    // cannot be given at all.
    if (coords == ATK_XY_WINDOW) {
        origin = TopLevelOrigin(node);
    } else if (coords == ATK_XY_PARENT) {
        const auto parentRect = ScreenRect(ParentOf(node));
        // For parent coordinates the origin is the parent's top-left corner, and the parent's
        // position is looked up on every call.
        if (parentRect) origin = POINT{parentRect->left, parentRect->top};
        else origin = POINT{0, 0};  // the application's windows lie on the screen
    }
    if (coords != ATK_XY_SCREEN) {
        if (!origin) return std::nullopt;
        r = RECT{r.left - origin->x, r.top - origin->y, r.right - origin->x, r.bottom - origin->y};
    }
    return r;
}

// The screen point of a point given in `coords` relative to the node.
std::optional<POINT> ScreenPointOf(const Node& node, int x, int y, AtkCoordType coords) {
    // Putting a zero rectangle through RectIn gives minus the origin. For example, with a window
    // origin of (100, 50), window point (10, 5) becomes screen point (110, 55).
    const RECT zero{0, 0, 0, 0};
    const auto offset = RectIn(node, zero, coords);
    if (!offset) return std::nullopt;
    return POINT{x - offset->left, y - offset->top};
}

// Hands a rectangle out as the toolkit's x, y, width and height, all -1 when there is none.
void StoreRect(const std::optional<RECT>& r, gint* x, gint* y, gint* width, gint* height) {
    // Absent pointers are skipped, so callers may ask for only some of the values.
    gint values[4] = {-1, -1, -1, -1};
    if (r) {
        values[0] = r->left;
        values[1] = r->top;
        values[2] = r->right - r->left;
        values[3] = r->bottom - r->top;
    }
    if (x) *x = values[0];
    if (y) *y = values[1];
    if (width) *width = values[2];
    if (height) *height = values[3];
}

void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    const Node& node = NodeOfObject(component);
    const auto screen = ScreenRect(node);
    StoreRect(screen ? RectIn(node, *screen, coords) : std::nullopt, x, y, width, height);
}

gboolean Contains(AtkComponent* component, gint x, gint y, AtkCoordType coords) {
    gint left = 0, top = 0, width = 0, height = 0;
    GetExtents(component, &left, &top, &width, &height, coords);
    // Missing extents come out as width -1, so a node with no place on the screen contains no
    // point.
    return width > 0 && height > 0 && x >= left && y >= top && x < left + width && y < top + height;
}

gboolean GrabFocus(AtkComponent* component) { return Focus(NodeOfObject(component)); }

AtkLayer GetLayer(AtkComponent* component) {
    switch (RoleOf(NodeOfObject(component))) {
        case Role::Frame:
        case Role::Dialog:
        case Role::Alert:
        case Role::Window: return ATK_LAYER_WINDOW;
        case Role::Menu:
        case Role::MenuItem:
        case Role::Separator: return ATK_LAYER_POPUP;
        default: return ATK_LAYER_WIDGET;
    }
}

void InitComponent(AtkComponentIface* iface) {
    iface->get_extents = GetExtents;
    iface->contains = Contains;
    iface->grab_focus = GrabFocus;
    iface->get_layer = GetLayer;
}

// --- AtkAction -----------------------------------------------------------------------------------

constexpr char kClick[] = "click";

// Only action 0 exists, and it succeeds only if the click does.
gboolean DoAction(AtkAction* action, gint index) { return index == 0 && Click(NodeOfObject(action)); }
gint GetNActions(AtkAction* action) { return HasClickAction(NodeOfObject(action)) ? 1 : 0; }

const gchar* GetActionName(AtkAction* action, gint index) {
    // A node with no click action reports no name for it.
    return index == 0 && HasClickAction(NodeOfObject(action)) ? kClick : nullptr;
}

const gchar* GetKeyBinding(AtkAction* action, gint index) {
    if (index != 0) return nullptr;
    ObjectState& s = StateOf(action);
    // Kept in the object's state so the returned pointer outlives this call.
    s.keyBinding = KeyBindingOf(s.node);
    return s.keyBinding.c_str();
}

void InitAction(AtkActionIface* iface) {
    iface->do_action = DoAction;
    iface->get_n_actions = GetNActions;
    iface->get_name = GetActionName;
    iface->get_localized_name = GetActionName;
    iface->get_keybinding = GetKeyBinding;
}

// --- AtkText -------------------------------------------------------------------------------------

controls::TextAccess* BoxOf(gpointer object) {
    const Node& node = NodeOfObject(object);
    // Only window nodes can be boxes; menu items and pictures have no text.
    return node.kind == Node::Kind::Window ? controls::FindTextAccess(node.window) : nullptr;
}

std::size_t Clamp(gint offset, std::size_t length) {
    // A negative offset means the end of the text, following the toolkit's -1 convention. With a
    // length of 5, -1 gives 5, 9 gives 5 and 3 stays 3.
    return offset < 0 ? length : std::min(static_cast<std::size_t>(offset), length);
}

gchar* GetText(AtkText* text, gint start, gint end) {
    controls::TextAccess* box = BoxOf(text);
    if (!box) return g_strdup("");
    const std::u32string& content = box->Content();
    // Unlike Clamp, a negative start counts from 0; the end is never placed before the start. For
    // "hello" with start 1 and end -1, the result is "ello".
    const std::size_t s = start < 0 ? 0 : std::min(static_cast<std::size_t>(start), content.size());
    const std::size_t e = std::max(s, Clamp(end, content.size()));
    return NewUtf8(std::u32string_view(content).substr(s, e - s));
}

gint GetCharacterCount(AtkText* text) {
    controls::TextAccess* box = BoxOf(text);
    // Capped at INT_MAX because the toolkit counts in gint.
    return box ? static_cast<gint>(std::min<std::size_t>(box->Content().size(), INT_MAX)) : 0;
}

gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
    controls::TextAccess* box = BoxOf(text);
    // An offset outside the text gives character 0.
    if (!box || offset < 0 || static_cast<std::size_t>(offset) >= box->Content().size()) return 0;
    return box->Content()[static_cast<std::size_t>(offset)];
}

gint GetCaretOffset(AtkText* text) {
    controls::TextAccess* box = BoxOf(text);
    return box ? static_cast<gint>(box->CaretPosition()) : -1;
}

// Takes what a reader asks of the box as the user's doing: only where the user could.
bool BoxTakesInput(gpointer object) {
    const Node& node = NodeOfObject(object);
    // The box must be visible and enabled, and its top-level window must not be disabled.
    if (!IsWindowVisible(node.window) || !IsWindowEnabled(node.window)) return false;
    const win::Window* top = win::TopLevelOf(node.window);
    return top && !(top->style & WS_DISABLED);
}

gboolean SetCaretOffset(AtkText* text, gint offset) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || offset < 0) return FALSE;
    const std::size_t p = Clamp(offset, box->Content().size());
    // Collapses any selection to the new caret.
    box->Select(p, p);
    return TRUE;
}

std::pair<TextUnit, TextBoundary> UnitOf(AtkTextBoundary boundary) {
    switch (boundary) {
        case ATK_TEXT_BOUNDARY_CHAR: return {TextUnit::Character, TextBoundary::Start};
        case ATK_TEXT_BOUNDARY_WORD_START: return {TextUnit::Word, TextBoundary::Start};
        case ATK_TEXT_BOUNDARY_WORD_END: return {TextUnit::Word, TextBoundary::End};
        // A box has no sentences of its own: its lines stand for them.
        case ATK_TEXT_BOUNDARY_SENTENCE_START:
        case ATK_TEXT_BOUNDARY_LINE_START: return {TextUnit::Line, TextBoundary::Start};
        case ATK_TEXT_BOUNDARY_SENTENCE_END:
        case ATK_TEXT_BOUNDARY_LINE_END: return {TextUnit::Line, TextBoundary::End};
    }
    // Boundaries not listed here fall back to single characters.
    return {TextUnit::Character, TextBoundary::Start};
}

gchar* SpanText(const std::u32string& content, TextSpan span, gint* start, gint* end) {
    if (start) *start = static_cast<gint>(span.start);
    if (end) *end = static_cast<gint>(span.end);
    // Offsets are in characters; the returned copy belongs to the caller.
    return NewUtf8(std::u32string_view(content).substr(span.start, span.end - span.start));
}

// One body serves the at, before and after queries; InitText picks UnitAt, UnitBefore or UnitAfter
// as Find.
template <TextSpan (*Find)(std::u32string_view, std::size_t, TextUnit, TextBoundary)>
gchar* TextAround(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start, gint* end) {
    controls::TextAccess* box = BoxOf(text);
    // A negative offset or a node that is not a box answers with empty text at 0..0.
    if (!box || offset < 0) {
        if (start) *start = 0;
        if (end) *end = 0;
        return g_strdup("");
    }
    const std::u32string& content = box->Content();
    const auto [unit, edge] = UnitOf(boundary);
    return SpanText(content, Find(content, Clamp(offset, content.size()), unit, edge), start, end);
}

gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start, gint* end) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || offset < 0) {
        if (start) *start = -1;
        if (end) *end = -1;
        return nullptr;
    }
    const std::u32string& content = box->Content();
    const std::size_t at = Clamp(offset, content.size());
    TextSpan span;
    switch (granularity) {
        case ATK_TEXT_GRANULARITY_CHAR: span = UnitAt(content, at, TextUnit::Character, TextBoundary::Start); break;
        case ATK_TEXT_GRANULARITY_WORD: span = WordAt(content, at); break;
        // Every other granularity, such as sentence or paragraph, is answered by the line.
        default: span = UnitAt(content, at, TextUnit::Line, TextBoundary::Start); break;
    }
    return SpanText(content, span, start, end);
}

gint GetNSelections(AtkText* text) {
    controls::TextAccess* box = BoxOf(text);
    if (!box) return 0;
    const auto [s, e] = box->SelectionRange();
    // An empty range is a caret, not a selection.
    return s != e ? 1 : 0;
}

gchar* GetSelection(AtkText* text, gint index, gint* start, gint* end) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || index != 0 || GetNSelections(text) == 0) {
        if (start) *start = 0;
        if (end) *end = 0;
        return nullptr;
    }
    const auto [s, e] = box->SelectionRange();
    return SpanText(box->Content(), TextSpan{s, e}, start, end);
}

gboolean SetSelection(AtkText* text, gint index, gint start, gint end) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || index != 0 || start < 0) return FALSE;
    // An end of -1 selects up to the end of the text.
    box->Select(Clamp(start, box->Content().size()), Clamp(end, box->Content().size()));
    return TRUE;
}

// The box holds one selection at most.
gboolean AddSelection(AtkText* text, gint start, gint end) {
    // Adding works only while there is no selection, which then becomes selection 0.
    if (GetNSelections(text) != 0) return FALSE;
    return SetSelection(text, 0, start, end);
}

gboolean RemoveSelection(AtkText* text, gint index) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || index != 0 || GetNSelections(text) == 0) return FALSE;
    const std::size_t caret = box->CaretPosition();
    // Removing collapses the selection onto the caret, so the caret stays where it was.
    box->Select(caret, caret);
    return TRUE;
}

// A character's cell on the screen, or in the coordinates asked for.
std::optional<RECT> CharacterRect(AtkText* text, std::size_t offset, AtkCoordType coords) {
    controls::TextAccess* box = BoxOf(text);
    if (!box) return std::nullopt;
    const Node& node = NodeOfObject(text);
    // The box gives the cell in client coordinates, which the next lines turn into screen
    // coordinates before RectIn converts them again.
    RECT r = box->CharacterBox(offset);
    POINT origin{0, 0};
    if (!ClientToScreen(node.window, &origin)) return std::nullopt;
    r = RECT{r.left + origin.x, r.top + origin.y, r.right + origin.x, r.bottom + origin.y};
    return RectIn(node, r, coords);
}

void GetCharacterExtents(AtkText* text, gint offset, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    StoreRect(offset >= 0 ? CharacterRect(text, static_cast<std::size_t>(offset), coords) : std::nullopt, x, y, width,
              height);
}

void GetRangeExtents(AtkText* text, gint start, gint end, AtkCoordType coords, AtkTextRectangle* rect) {
    if (!rect) return;
    *rect = AtkTextRectangle{-1, -1, -1, -1};
    controls::TextAccess* box = BoxOf(text);
    if (!box || start < 0) return;
    const std::size_t s = Clamp(start, box->Content().size());
    const std::size_t e = std::max(s, Clamp(end, box->Content().size()));
    std::optional<RECT> all;
    // An empty range still measures the single cell at its offset, such as a caret's. For cells
    // (0,0,8,16) and (8,0,16,16), the result is x 0, y 0, width 16, height 16.
    for (std::size_t p = s; p < e || (p == s && s == e); ++p) {
        const auto r = CharacterRect(text, p, coords);
        // One cell that cannot be measured leaves the whole answer at -1.
        if (!r) return;
        all = all ? RECT{std::min(all->left, r->left), std::min(all->top, r->top), std::max(all->right, r->right),
                         std::max(all->bottom, r->bottom)}
                  : *r;
        if (s == e) break;
    }
    if (all) *rect = AtkTextRectangle{all->left, all->top, all->right - all->left, all->bottom - all->top};
}

gint GetOffsetAtPoint(AtkText* text, gint x, gint y, AtkCoordType coords) {
    controls::TextAccess* box = BoxOf(text);
    if (!box) return -1;
    const Node& node = NodeOfObject(text);
    const auto screen = ScreenPointOf(node, x, y, coords);
    if (!screen) return -1;
    POINT client = *screen;
    RECT bounds;
    if (!ScreenToClient(node.window, &client) || !GetClientRect(node.window, &bounds)) return -1;
    // A point outside the client area is at no offset.
    if (client.x < bounds.left || client.y < bounds.top || client.x >= bounds.right || client.y >= bounds.bottom)
        return -1;
    return static_cast<gint>(box->PositionAt(client.x, client.y));
}

void InitText(AtkTextIface* iface) {
    iface->get_text = GetText;
    iface->get_text_at_offset = TextAround<UnitAt>;
    iface->get_text_before_offset = TextAround<UnitBefore>;
    iface->get_text_after_offset = TextAround<UnitAfter>;
    iface->get_string_at_offset = GetStringAtOffset;
    iface->get_character_at_offset = GetCharacterAtOffset;
    iface->get_character_count = GetCharacterCount;
    iface->get_caret_offset = GetCaretOffset;
    iface->set_caret_offset = SetCaretOffset;
    iface->get_n_selections = GetNSelections;
    iface->get_selection = GetSelection;
    iface->add_selection = AddSelection;
    iface->remove_selection = RemoveSelection;
    iface->set_selection = SetSelection;
    iface->get_character_extents = GetCharacterExtents;
    iface->get_range_extents = GetRangeExtents;
    iface->get_offset_at_point = GetOffsetAtPoint;
}

// --- AtkEditableText ----------------------------------------------------------------------------

void SetTextContents(AtkEditableText* text, const gchar* utf8) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || !BoxTakesInput(text)) return;
    // A null string empties the box.
    box->ReplaceRange(0, box->Content().size(), utf8 ? utf8 : "");
}

void InsertText(AtkEditableText* text, const gchar* utf8, gint length, gint* position) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || !utf8 || !position || !BoxTakesInput(text)) return;
    // A negative length reads up to the terminating zero, and a given length stops at the first
    // zero byte.
    const std::size_t bytes = length < 0 ? std::strlen(utf8) : strnlen(utf8, static_cast<std::size_t>(length));
    const std::size_t at = Clamp(*position, box->Content().size());
    // On success the position moves to where the caret ends up, just after the insertion.
    if (box->ReplaceRange(at, at, std::string_view(utf8, bytes))) *position = static_cast<gint>(box->CaretPosition());
}

void DeleteText(AtkEditableText* text, gint start, gint end) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || start < 0 || !BoxTakesInput(text)) return;
    const std::size_t s = Clamp(start, box->Content().size());
    box->ReplaceRange(s, std::max(s, Clamp(end, box->Content().size())), "");
}

// Runs a clipboard command of the box on a range, as the user would select it and use the
// command; a copy leaves the selection as it was.
void ClipboardCommand(AtkEditableText* text, gint start, gint end, UINT message) {
    controls::TextAccess* box = BoxOf(text);
    if (!box || start < 0 || !BoxTakesInput(text)) return;
    const auto [oldStart, oldEnd] = box->SelectionRange();
    // Notes whether the caret sat at the start of a real selection, so that a copy can restore the
    // selection with the caret at the same end.
    const bool caretAtStart = box->CaretPosition() == oldStart && oldStart != oldEnd;
    const std::size_t s = Clamp(start, box->Content().size());
    box->Select(s, std::max(s, Clamp(end, box->Content().size())));
    // The command goes to the window as a message, as it would from the user.
    SendMessageA(NodeOfObject(text).window, message, 0, 0);
    if (message == WM_COPY) {
        if (caretAtStart) box->Select(oldEnd, oldStart);
        else box->Select(oldStart, oldEnd);
    }
}

void CopyText(AtkEditableText* text, gint start, gint end) { ClipboardCommand(text, start, end, WM_COPY); }
void CutText(AtkEditableText* text, gint start, gint end) { ClipboardCommand(text, start, end, WM_CUT); }
// An empty range at the position, so the paste goes in there and replaces nothing.
void PasteText(AtkEditableText* text, gint position) { ClipboardCommand(text, position, position, WM_PASTE); }

void InitEditableText(AtkEditableTextIface* iface) {
    iface->set_text_contents = SetTextContents;
    iface->insert_text = InsertText;
    iface->delete_text = DeleteText;
    iface->copy_text = CopyText;
    iface->cut_text = CutText;
    iface->paste_text = PasteText;
}

// --- AtkImage ---------------------------------------------------------------------------------

void GetImageSize(AtkImage* image, gint* width, gint* height) {
    const Node& node = NodeOfObject(image);
    const auto r = ScreenRect(node);
    int w = -1;
    int h = -1;
    // A picture reports its own size.
    if (r && node.kind == Node::Kind::Picture) {
        w = r->right - r->left;
        h = r->bottom - r->top;
    } else if (r) {
        // An icon is drawn at the icon size, whatever the size of its control.
        w = GetSystemMetrics(SM_CXICON);
        h = GetSystemMetrics(SM_CYICON);
    }
    if (width) *width = w;
    if (height) *height = h;
}

void GetImagePosition(AtkImage* image, gint* x, gint* y, AtkCoordType coords) {
    const Node& node = NodeOfObject(image);
    const auto screen = ScreenRect(node);
    // Only the position is asked for, so width and height are skipped.
    StoreRect(screen ? RectIn(node, *screen, coords) : std::nullopt, x, y, nullptr, nullptr);
}

void InitImage(AtkImageIface* iface) {
    iface->get_image_size = GetImageSize;
    iface->get_image_position = GetImagePosition;
}

// The window interface brings the create, activate, deactivate and destroy signals that Announcer
// emits; it needs no functions.
void InitWindow(AtkWindowIface*) {}

}  // namespace

}  // namespace platform::accessibility

// --- The types ---------------------------------------------------------------------------------

using namespace platform::accessibility;

extern "C" {

// Builds the C++ state inside the instance's own storage; the finalize function below runs its
// destructor.
static void komalore_accessible_init(KomaloreAccessible* self) { self->state = new (self->storage) ObjectState(); }

static void komalore_accessible_finalize(GObject* object);

G_DEFINE_TYPE(KomaloreAccessible, komalore_accessible, ATK_TYPE_OBJECT)

static void komalore_accessible_finalize(GObject* object) {
    auto* self = reinterpret_cast<KomaloreAccessible*>(object);
    self->state->~ObjectState();
    self->state = nullptr;
    // The state is destroyed before the parent's finalize runs.
    G_OBJECT_CLASS(komalore_accessible_parent_class)->finalize(object);
}

static void komalore_accessible_class_init(KomaloreAccessibleClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = komalore_accessible_finalize;
    AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
    // These answer from the node on each call, so every type below inherits a live view of the
    // tree.
    atk->get_name = platform::accessibility::GetName;
    atk->get_parent = platform::accessibility::GetParent;
    atk->get_n_children = platform::accessibility::GetNChildren;
    atk->ref_child = platform::accessibility::RefChild;
    atk->get_index_in_parent = platform::accessibility::GetIndexInParent;
    atk->get_role = platform::accessibility::GetRole;
    atk->ref_state_set = platform::accessibility::RefStateSet;
    atk->ref_relation_set = platform::accessibility::RefRelationSet;
}

#define KOMALORE_TYPE_ACCESSIBLE (komalore_accessible_get_type())

G_DEFINE_TYPE_WITH_CODE(KomaloreWindowAccessible, komalore_window_accessible, KOMALORE_TYPE_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, platform::accessibility::InitComponent)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, platform::accessibility::InitWindow))
static void komalore_window_accessible_init(KomaloreWindowAccessible*) {}
static void komalore_window_accessible_class_init(KomaloreWindowAccessibleClass*) {}

G_DEFINE_TYPE_WITH_CODE(KomaloreActionAccessible, komalore_action_accessible, KOMALORE_TYPE_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, platform::accessibility::InitComponent)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, platform::accessibility::InitAction))
static void komalore_action_accessible_init(KomaloreActionAccessible*) {}
static void komalore_action_accessible_class_init(KomaloreActionAccessibleClass*) {}

G_DEFINE_TYPE_WITH_CODE(KomaloreTextAccessible, komalore_text_accessible, KOMALORE_TYPE_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, platform::accessibility::InitComponent)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, platform::accessibility::InitText))
static void komalore_text_accessible_init(KomaloreTextAccessible*) {}
static void komalore_text_accessible_class_init(KomaloreTextAccessibleClass*) {}

G_DEFINE_TYPE_WITH_CODE(KomaloreEditableAccessible, komalore_editable_accessible, komalore_text_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, platform::accessibility::InitEditableText))
static void komalore_editable_accessible_init(KomaloreEditableAccessible*) {}
static void komalore_editable_accessible_class_init(KomaloreEditableAccessibleClass*) {}

G_DEFINE_TYPE_WITH_CODE(KomaloreImageAccessible, komalore_image_accessible, KOMALORE_TYPE_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, platform::accessibility::InitComponent)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_IMAGE, platform::accessibility::InitImage))
static void komalore_image_accessible_init(KomaloreImageAccessible*) {}
static void komalore_image_accessible_class_init(KomaloreImageAccessibleClass*) {}

// Labels and panels: the object and where it lies.
struct KomalorePlainAccessible {
    KomaloreAccessible parent;
};
struct KomalorePlainAccessibleClass {
    KomaloreAccessibleClass parent;
};
G_DEFINE_TYPE_WITH_CODE(KomalorePlainAccessible, komalore_plain_accessible, KOMALORE_TYPE_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, platform::accessibility::InitComponent))
static void komalore_plain_accessible_init(KomalorePlainAccessible*) {}
static void komalore_plain_accessible_class_init(KomalorePlainAccessibleClass*) {}

}  // extern "C"

namespace platform::accessibility {

namespace {

GType TypeFor(const Node& node) {
    switch (RoleOf(node)) {
        // The application object uses the base type, with no interfaces.
        case Role::Application: return komalore_accessible_get_type();
        case Role::Frame:
        case Role::Dialog:
        case Role::Alert:
        case Role::Menu:
        case Role::Window: return komalore_window_accessible_get_type();
        case Role::PushButton:
        case Role::MenuItem: return komalore_action_accessible_get_type();
        case Role::Text:
            // Chosen once, when ObjectFor makes the object: a box that is editable at that moment
            // gets the editing interface as well.
            return (StatesOf(node) & kEditable) ? komalore_editable_accessible_get_type()
                                                : komalore_text_accessible_get_type();
        case Role::Image:
        case Role::Icon: return komalore_image_accessible_get_type();
        default: return komalore_plain_accessible_get_type();
    }
}

void Remember(AtkObject* object) {
    ObjectState& s = StateOf(object);
    // Records the box as it stands when the object is made, so the first change is measured from
    // there.
    if (controls::TextAccess* box =
            s.node.kind == Node::Kind::Window ? controls::FindTextAccess(s.node.window) : nullptr) {
        const auto [start, end] = box->SelectionRange();
        s.text = TextMemory{box->Content(), box->CaretPosition(), start, end};
    }
    if (s.node.kind == Node::Kind::Window) {
        // A popup menu starts from its current highlight, so the first event tells only a real
        // move.
        if (const auto menu = win::ViewPopupMenu(s.node.window)) s.highlighted = menu->highlighted;
    }
}

}  // namespace

AtkRole AtkRoleOf(Role role) {
    switch (role) {
        case Role::Application: return ATK_ROLE_APPLICATION;
        case Role::Frame: return ATK_ROLE_FRAME;
        case Role::Dialog: return ATK_ROLE_DIALOG;
        case Role::Alert: return ATK_ROLE_ALERT;
        case Role::Menu: return ATK_ROLE_MENU;
        case Role::MenuItem: return ATK_ROLE_MENU_ITEM;
        case Role::Separator: return ATK_ROLE_SEPARATOR;
        case Role::PushButton: return ATK_ROLE_PUSH_BUTTON;
        case Role::Label: return ATK_ROLE_LABEL;
        case Role::Text: return ATK_ROLE_TEXT;
        case Role::Panel: return ATK_ROLE_PANEL;
        case Role::Image: return ATK_ROLE_IMAGE;
        case Role::Icon: return ATK_ROLE_ICON;
        case Role::Window: return ATK_ROLE_WINDOW;
    }
    return ATK_ROLE_UNKNOWN;
}

void RegisterObjectTypes() {
    for (GType type :
         {komalore_accessible_get_type(), komalore_window_accessible_get_type(), komalore_action_accessible_get_type(),
          komalore_text_accessible_get_type(), komalore_editable_accessible_get_type(),
          komalore_image_accessible_get_type(), komalore_plain_accessible_get_type()}) {
        // Taking a class reference runs class_init, so every type and its interfaces are
        // registered now; dropping the reference leaves the static classes in place.
        g_type_class_unref(g_type_class_ref(type));
    }
}

void CreateApplicationObject(const std::string& applicationName) {
    Registry& r = Objects();
    r.applicationName = applicationName;
    // The name is updated on every call, but the object is made only once.
    if (!r.application) r.application = ObjectFor(Node::Application());
}

AtkObject* ApplicationObject() { return Objects().application; }

AtkObject* ExistingObjectFor(const Node& node) {
    Registry& r = Objects();
    const auto it = r.objects.find(node);
    return it == r.objects.end() ? nullptr : it->second;
}

AtkObject* ObjectFor(const Node& node) {
    if (AtkObject* existing = ExistingObjectFor(node)) return existing;
    auto* object = ATK_OBJECT(g_object_new(TypeFor(node), nullptr));
    // The node must be set before Remember, which reads it.
    StateOf(object).node = node;
    Remember(object);
    Objects().objects.emplace(node, object);
    return object;
}

std::optional<Node> NodeOf(AtkObject* object) {
    // Null, or an object of any other type, gives no node, so TextMemoryOf and HighlightMemoryOf
    // return null for them.
    if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, komalore_accessible_get_type())) return std::nullopt;
    return NodeOfObject(object);
}

TextMemory* TextMemoryOf(AtkObject* object) { return NodeOf(object) ? &StateOf(object).text : nullptr; }
int* HighlightMemoryOf(AtkObject* object) { return NodeOf(object) ? &StateOf(object).highlighted : nullptr; }

void ForgetObject(const Node& node) {
    Registry& r = Objects();
    const auto it = r.objects.find(node);
    if (it == r.objects.end()) return;
    AtkObject* object = it->second;
    // Erased and cleared first, so no lookup during the notification finds the dying object.
    r.objects.erase(it);
    if (object == r.application) r.application = nullptr;
    // Whoever still holds the object hears that it is gone; its node no longer exists, so every
    // question it is asked from now on has the answer of a defunct object.
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    // Drops the registry's reference; holders with their own references keep the object until they
    // let go.
    g_object_unref(object);
}

void ForgetObjectsOfWindow(HWND window) {
    // Collected first because ForgetObject erases entries from the map being walked.
    std::vector<Node> gone;
    for (const auto& [node, object] : Objects().objects) {
        if (node.window == window && node.kind != Node::Kind::Window) gone.push_back(node);
    }
    for (const Node& node : gone) ForgetObject(node);
    // The window's own node goes last, after its menu items and picture.
    ForgetObject(Node::Window(window));
}

void ForgetAllObjects() {
    std::vector<Node> all;
    // Collected first for the same reason: forgetting erases entries from the map.
    for (const auto& [node, object] : Objects().objects) all.push_back(node);
    for (const Node& node : all) ForgetObject(node);
}

}  // namespace platform::accessibility
