// The program as assistive technologies see it, read and driven through the accessibility
// toolkit's own calls (what the bridge to the desktop's bus calls): the tree of the editor, the
// about box, message boxes and menus; actions, text editing, focus and window events; and the
// program without a bus.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/accessibility/accessibility.h"
#include "platform/display/display.h"
#include "res/resource.h"
#include "tests/support/bmp_builder.h"
#include "tests/support/headless_app.h"
#include "tests/support/page_test_support.h"

// GLib's headers after the layer's: GLib defines TRUE and FALSE when they are not defined yet.
#include <atk/atk.h>

using komalore_test::HeadlessApp;
using komalore_test::TemporaryDrive;

namespace {

// Must match the about template's caption in the resource script; the tests find the about box and
// its window events by this name.
constexpr char kAboutCaption[] = "Komaloreのﾊﾞｰｼﾞｮﾝ情報";

// The objects of one test, on no bus; gone with the test.
class Exposed {
public:
    // Builds the tree with no bus, naming the root application "komalore". Each test declares this
    // before its HeadlessApp, so the app is destroyed first and Stop runs last.
    Exposed() { platform::accessibility::ExposeWithoutBus("komalore"); }
    ~Exposed() { platform::accessibility::Stop(); }
};

// One object as a test compares it; the states are a set, so their order never matters, and the
// defaulted == compares all three fields.
struct Described {
    std::string role;
    std::string name;
    std::set<std::string> states;
    bool operator==(const Described&) const = default;
};

// Lets gtest print a Described when an expectation fails, e.g. {push button, "OK", default enabled
// focusable sensitive}.
std::ostream& operator<<(std::ostream& out, const Described& d) {
    out << "{" << d.role << ", \"" << d.name << "\",";
    for (const std::string& s : d.states) out << " " << s;
    return out << "}";
}

// Asks for every state type between INVALID and LAST_DEFINED, both left out, and keeps the names
// of those in the set; the state set comes back with a reference of its own, hence the unref.
std::set<std::string> StatesOf(AtkObject* object) {
    std::set<std::string> names;
    AtkStateSet* set = atk_object_ref_state_set(object);
    for (int s = ATK_STATE_INVALID + 1; s < ATK_STATE_LAST_DEFINED; ++s) {
        if (atk_state_set_contains_state(set, static_cast<AtkStateType>(s))) {
            names.insert(atk_state_type_get_name(static_cast<AtkStateType>(s)));
        }
    }
    g_object_unref(set);
    return names;
}

// A null name becomes the empty string, so unnamed objects such as the frame panel compare equal
// to "".
Described Describe(AtkObject* object) {
    const char* name = atk_object_get_name(object);
    return Described{atk_role_get_name(atk_object_get_role(object)), name ? name : "", StatesOf(object)};
}

// A child without a reference of its own: the registry keeps every object while its node lives.
AtkObject* Child(AtkObject* parent, int index) {
    AtkObject* child = atk_object_ref_accessible_child(parent, index);
    // An index past the end yields null, which must not be unreferenced.
    if (child) g_object_unref(child);
    return child;
}

// Re-reads the child count on each turn; the pointers are borrowed, as Child gives them.
std::vector<AtkObject*> Children(AtkObject* parent) {
    std::vector<AtkObject*> out;
    for (int i = 0; i < atk_object_get_n_accessible_children(parent); ++i) out.push_back(Child(parent, i));
    return out;
}

std::vector<Described> DescribeChildren(AtkObject* parent) {
    std::vector<Described> out;
    for (AtkObject* child : Children(parent)) out.push_back(Describe(child));
    return out;
}

// The first child matching both role and name, or null; with the empty-name rule, "" finds unnamed
// children such as the open popup menu.
AtkObject* FindChild(AtkObject* parent, const std::string& role, const std::string& name) {
    for (AtkObject* child : Children(parent)) {
        const Described d = Describe(child);
        if (d.role == role && d.name == name) return child;
    }
    return nullptr;
}

// The editor's dialog, found under the caption of its template.
AtkObject* Frame() { return FindChild(atk_get_root(), "frame", "Komalore"); }

// The object of one of the editor's controls, found as a reader finds it: through the tree.
AtkObject* ObjectForControl(HWND control) {
    AtkObject* frame = Frame();
    HWND editor = GetParent(control);
    if (!frame || !editor) return nullptr;
    int index = 0;
    // Counts the editor's children in window order until it meets the control; the frame's
    // accessible children come in that same order, which TheEditorIsItsTemplateInTabOrder checks,
    // so the count is the index. A control with another parent gives null.
    for (HWND child = GetWindow(editor, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT), ++index) {
        if (child == control) return Child(frame, index);
    }
    return nullptr;
}

std::string TextOf(AtkObject* object) {
    // Offsets 0 to -1 ask for the whole text; the copy belongs to the caller and is freed once it
    // has been copied into the string.
    gchar* text = atk_text_get_text(ATK_TEXT(object), 0, -1);
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// Toolkit signals as the bridge hears them: through the global event listeners the program
// registers as the toolkit's implementor.
struct Heard {
    std::string event;
    std::string name;
    std::string detail;  // a state's name, a text, a child's name
    int number = 0;  // the state's value, a position, an index
};

// A function-local static because OnEvent is a plain callback with no state of its own; Listening
// clears it, and tests clear it again before the step they check.
std::vector<Heard>& Log() {
    static std::vector<Heard> log;
    return log;
}

// `data` carries the event name the listener was registered under, and that name picks how the
// values are read; values[0] is always the emitting object. Each branch checks `count` first, so a
// signal with fewer values leaves the fields empty.
gboolean OnEvent(GSignalInvocationHint* hint, guint count, const GValue* values, gpointer data) {
    Heard h;
    h.event = static_cast<const char*>(data);
    AtkObject* object = ATK_OBJECT(g_value_get_object(&values[0]));
    const char* name = atk_object_get_name(object);
    h.name = name ? name : "";
    if (h.event == "Gtk:AtkObject:state-change" && count >= 3) {
        // values[1] is the state's name and values[2] whether it was set, so a focus gained reads
        // detail "focused" with number 1.
        h.detail = g_value_get_string(&values[1]);
        h.number = g_value_get_boolean(&values[2]);
    } else if ((h.event == "Gtk:AtkText:text-insert" || h.event == "Gtk:AtkText:text-remove") && count >= 4) {
        // values[1] is the position and values[3] the text; values[2] is skipped. The signal's
        // detail is appended, so an insert of "7" made by the program reads "7 :system".
        h.number = g_value_get_int(&values[1]);
        h.detail = g_value_get_string(&values[3]);
        if (hint->detail) h.detail += std::string(" :") + g_quark_to_string(hint->detail);
    } else if (h.event == "Gtk:AtkText:text-caret-moved" && count >= 2) {
        h.number = g_value_get_int(&values[1]);
    } else if (h.event == "Gtk:AtkObject:children-changed" && count >= 3) {
        // The signal detail (add or remove) and a space, then the child's name, so the about box's
        // arrival reads "add " plus its caption; values[1] is the child's index.
        h.detail = std::string(g_quark_to_string(hint->detail)) + " ";
        AtkObject* child = ATK_OBJECT(g_value_get_pointer(&values[2]));
        const char* childName = child ? atk_object_get_name(child) : nullptr;
        h.detail += childName ? childName : "";
        h.number = static_cast<int>(g_value_get_uint(&values[1]));
    }
    // Every event heard is logged, even one that matches none of the branches, with only its event
    // and name set.
    Log().push_back(h);
    return TRUE;
}

class Listening {
public:
    // Clears the log first so each test starts from nothing, then adds one global listener per
    // event name; an id of 0 means the name was refused.
    explicit Listening(std::initializer_list<const char*> events) {
        Log().clear();
        for (const char* e : events) {
            const guint id = atk_add_global_event_listener(OnEvent, e);
            EXPECT_NE(id, 0u) << e;
            ids_.push_back(id);
        }
    }
    // Removes the listeners so that later tests, which share the static log, hear nothing from
    // this one.
    ~Listening() {
        for (guint id : ids_) atk_remove_global_event_listener(id);
    }

private:
    std::vector<guint> ids_;
};

// The names of objects that gained the focused state, in the order heard; losses, with number 0,
// are left out.
std::vector<std::string> FocusedNames() {
    std::vector<std::string> names;
    for (const Heard& h : Log()) {
        if (h.detail == "focused" && h.number) names.push_back(h.name);
    }
    return names;
}

std::vector<std::string> EventsNamed(const std::string& event) {
    std::vector<std::string> out;
    for (const Heard& h : Log()) {
        // Name and detail are joined by a space, e.g. "komalore" and "add " plus the caption give
        // "komalore add " plus the caption, and a nameless panel losing a nameless image gives "
        // remove ".
        if (h.event == event) out.push_back(h.name + (h.detail.empty() ? "" : " " + h.detail));
    }
    return out;
}

// Expected state sets: a hidden button keeps enabled, focusable and sensitive but loses showing
// and visible; labels and panels can't take the focus; one-line boxes add editable,
// selectable-text and single-line.
const std::set<std::string> kShownButton = {"enabled", "focusable", "sensitive", "showing", "visible"};
const std::set<std::string> kHiddenButton = {"enabled", "focusable", "sensitive"};
const std::set<std::string> kLabel = {"enabled", "sensitive", "showing", "visible"};
const std::set<std::string> kLineBox = {"editable",  "enabled", "focusable",   "selectable-text",
                                        "sensitive", "showing", "single-line", "visible"};

// Copies the set and adds the extra states, e.g. With(kHiddenButton, {"default"}) for the hidden
// OK button.
std::set<std::string> With(std::set<std::string> states, std::initializer_list<const char*> more) {
    for (const char* s : more) states.insert(s);
    return states;
}

}  // namespace

TEST(Accessibility, TheEditorIsItsTemplateInTabOrder) {
    TemporaryDrive drive;
    // A 480 by 640 page, so the image the panel holds has that size.
    drive.Write("img001.BMP", komalore_test::SolidBmp24(480, 640, platform::PixelFromRgb(255, 255, 255)));
    Exposed exposed;
    HeadlessApp app;
    app.Then([&] {
        AtkObject* root = atk_get_root();
        ASSERT_NE(root, nullptr);
        // The root is the application named by ExposeWithoutBus, with no states, and it has
        // exactly one child while only the editor is up.
        EXPECT_EQ(Describe(root), (Described{"application", "komalore", {}}));
        ASSERT_EQ(atk_object_get_n_accessible_children(root), 1);
        AtkObject* frame = Child(root, 0);
        EXPECT_EQ(Describe(frame),
                  (Described{"frame", "Komalore", {"active", "enabled", "sensitive", "showing", "visible"}}));
        EXPECT_EQ(atk_object_get_parent(frame), root);
        // The template's controls in its order, which is the tab order; the hidden buttons are
        // there but neither showing nor visible, and the boxes take the names of their labels.
        const std::vector<Described> expected = {
            {"push button", "OK", With(kHiddenButton, {"default"})},
            {"push button", "終了", With(kShownButton, {"focused"})},
            {"push button", "拡大", kHiddenButton},
            {"push button", "ふきだし", kShownButton},
            {"panel", "", kLabel},
            {"push button", "保存", kShownButton},
            {"push button", "一時保存", kShownButton},
            {"push button", "一時保存読込", kShownButton},
            {"push button", "縮小", kHiddenButton},
            {"text",
             "",
             {"editable", "enabled", "focusable", "multi-line", "selectable-text", "sensitive", "showing", "visible"}},
            {"label", "Top:", kLabel},
            {"text", "Top:", kLineBox},
            {"label", "Left:", kLabel},
            {"text", "Left:", kLineBox},
            {"label", "Font Size:", kLabel},
            {"text", "Font Size:", kLineBox},
        };
        EXPECT_EQ(DescribeChildren(frame), expected);
        const std::vector<AtkObject*> children = Children(frame);
        // Each child knows its parent and its index, and the index must agree with its place in
        // the list above.
        for (std::size_t i = 0; i < children.size(); ++i) {
            EXPECT_EQ(atk_object_get_parent(children[i]), frame);
            EXPECT_EQ(atk_object_get_index_in_parent(children[i]), static_cast<int>(i));
        }
        // Where a control lies: on the screen and in its window.
        RECT button{};
        GetWindowRect(app.Control(IDC_BALLOON), &button);
        RECT editor{};
        GetWindowRect(app.EditorWindow(), &editor);
        int left = 0, top = 0, w = 0, h = 0;
        // children[3] is ふきだし, the IDC_BALLOON button. Screen extents equal its window rectangle;
        // window extents are measured from the editor's outer rectangle, so a button 300 pixels
        // from the screen's left edge in an editor at 100 reads 200.
        atk_component_get_extents(ATK_COMPONENT(children[3]), &left, &top, &w, &h, ATK_XY_SCREEN);
        EXPECT_EQ(left, button.left);
        EXPECT_EQ(top, button.top);
        EXPECT_EQ(w, button.right - button.left);
        EXPECT_EQ(h, button.bottom - button.top);
        atk_component_get_extents(ATK_COMPONENT(children[3]), &left, &top, &w, &h, ATK_XY_WINDOW);
        EXPECT_EQ(left, button.left - editor.left);
        EXPECT_EQ(top, button.top - editor.top);
        // The page drawn into the frame is an image of its size, at the frame's corner.
        AtkObject* panel = Child(frame, 4);
        ASSERT_EQ(atk_object_get_n_accessible_children(panel), 1);
        AtkObject* page = Child(panel, 0);
        EXPECT_EQ(Describe(page), (Described{"image", "", kLabel}));
        int width = 0, height = 0, x = 0, y = 0;
        atk_image_get_image_size(ATK_IMAGE(page), &width, &height);
        EXPECT_EQ(width, 480);
        EXPECT_EQ(height, 640);
        atk_image_get_image_position(ATK_IMAGE(page), &x, &y, ATK_XY_SCREEN);
        RECT frameRect{};
        GetWindowRect(app.Control(IDC_FRAME), &frameRect);
        EXPECT_EQ(x, frameRect.left);
        EXPECT_EQ(y, frameRect.top);
        // Escape closes the editor, and with it the run below.
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

namespace {

// What pressing a button left behind, to compare a click with the button's action.
struct Outcome {
    BOOL balloon = FALSE;
    BOOL tempView = FALSE;
    double zoom = 1.0;
    bool saved = false;
    bool tempSaved = false;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << "{balloon " << o.balloon << ", temp view " << o.tempView << ", zoom " << o.zoom << ", saved "
               << o.saved << ", temp saved " << o.tempSaved << "}";
}

// Runs the editor, presses the button once (by a click, or through its action when `byAction`),
// and reports what changed. `pressed` says whether the press was taken.
Outcome Press(int id, bool byAction, bool& pressed) {
    // A fresh drive, tree and app on every call, so the click and the action each start from the
    // same state.
    TemporaryDrive drive;
    Exposed exposed;
    HeadlessApp app;
    Outcome outcome;
    pressed = false;
    app.Then([&] {
        if (byAction) {
            AtkObject* button = ObjectForControl(app.Control(id));
            ASSERT_NE(button, nullptr);
            ASSERT_EQ(atk_action_get_n_actions(ATK_ACTION(button)), 1);
            EXPECT_STREQ(atk_action_get_name(ATK_ACTION(button), 0), "click");
            pressed = atk_action_do_action(ATK_ACTION(button), 0) != FALSE;
        } else {
            // A click counts as taken only if the button was visible to click.
            pressed = IsWindowVisible(app.Control(id)) != FALSE;
            app.ClickCenter(app.Control(id));
        }
    });
    // Read in a later step, after the loop has handled the press; the two saves are judged by the
    // files they leave, img002.bmp and tempimg001.bmp.
    app.Then([&] {
        CLetteringDlg* editor = app.Editor();
        outcome.balloon = editor->m_bBalloon;
        outcome.tempView = editor->m_bTempView;
        outcome.zoom = editor->m_dZoomX;
        outcome.saved = std::filesystem::exists(drive.Path() / "img002.bmp");
        outcome.tempSaved = std::filesystem::exists(drive.Path() / "tempimg001.bmp");
        app.Key(VK_ESCAPE);
    });
    app.Run();
    return outcome;
}

}  // namespace

TEST(Accessibility, EachShownButtonsActionDoesWhatAClickDoes) {
    struct Case {
        int id;
        Outcome expected;
    };
    // One row per shown button, giving what a press alone must change, e.g. the balloon button
    // sets m_bBalloon (1 is TRUE) and nothing else.
    const std::vector<Case> cases = {
        {IDC_BALLOON, Outcome{1, FALSE, 1.0, false, false}},
        {IDC_TEMP_VIEW, Outcome{FALSE, TRUE, 1.0, false, false}},
        {IDC_SAVE, Outcome{FALSE, FALSE, 1.0, true, false}},
        {IDC_TEMP_SAVE, Outcome{FALSE, FALSE, 1.0, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        bool clickTaken = false;
        bool actionTaken = false;
        // Each button is pressed twice, in separate runs; the action's outcome must equal the
        // click's.
        const Outcome byClick = Press(c.id, false, clickTaken);
        const Outcome byAction = Press(c.id, true, actionTaken);
        EXPECT_TRUE(clickTaken);
        EXPECT_TRUE(actionTaken);
        EXPECT_EQ(byClick, c.expected);
        EXPECT_EQ(byAction, byClick);
    }
}

TEST(Accessibility, TheCancelButtonsActionEndsTheProgramAsAClickDoes) {
    for (bool byAction : {false, true}) {
        SCOPED_TRACE(byAction ? "action" : "click");
        TemporaryDrive drive;
        Exposed exposed;
        HeadlessApp app;
        bool secondStepRan = false;
        // Either way, the cancel press ends the editor's dialog within this step.
        app.Then([&] {
            if (byAction) {
                EXPECT_TRUE(atk_action_do_action(ATK_ACTION(ObjectForControl(app.Control(IDCANCEL))), 0));
            } else {
                app.ClickCenter(app.Control(IDCANCEL));
            }
        });
        // Runs only if the program waits for input again after the first step.
        app.Then([&] { secondStepRan = true; });
        app.Run();
        EXPECT_FALSE(secondStepRan);  // the dialog ended before the program waited again
        EXPECT_FALSE(IsWindow(app.EditorWindow()));
    }
}

TEST(Accessibility, HiddenButtonsAndButtonsBehindAModalBoxRefuseTheirAction) {
    TemporaryDrive drive;
    Exposed exposed;
    HeadlessApp app;
    app.Then([&] {
        // These three are created without WS_VISIBLE, so the user could not click them, and their
        // action is refused.
        for (int id : {IDOK, IDC_ZOOM_IN, IDC_ZOOM_OUT}) {
            SCOPED_TRACE(id);
            EXPECT_FALSE(atk_action_do_action(ATK_ACTION(ObjectForControl(app.Control(id))), 0));
        }
        // Posted, not sent: the about box opens once the loop takes the message, and the next step
        // runs inside its modal loop.
        PostMessageA(app.EditorWindow(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    });
    app.Then([&] {
        // Inside the about box's loop: the editor takes no input, so its buttons take no action.
        ASSERT_NE(HeadlessApp::FindTopLevel(kAboutCaption), nullptr);
        EXPECT_FALSE(atk_action_do_action(ATK_ACTION(ObjectForControl(app.Control(IDC_BALLOON))), 0));
        app.Key(VK_RETURN);
    });
    app.Then([&] {
        // The refused presses changed nothing: the zoom is still 1, there is no balloon and the
        // editor is alive.
        EXPECT_EQ(app.Editor()->m_dZoomX, 1.0);
        EXPECT_FALSE(app.Editor()->m_bBalloon);
        EXPECT_TRUE(IsWindow(app.EditorWindow()));
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(Accessibility, FocusEventsFollowTabAndShiftTab) {
    TemporaryDrive drive;
    Exposed exposed;
    HeadlessApp app;
    Listening listening({"Gtk:AtkObject:state-change"});
    // Static because the focus tracker takes a plain function, and only a lambda without captures
    // converts to one.
    static std::vector<std::string> tracked;
    tracked.clear();
    // The bridge still hears focus through the focus tracker, which ATK marks deprecated.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    const guint tracker = atk_add_focus_tracker([](AtkObject* o) { tracked.push_back(atk_object_get_name(o)); });
    G_GNUC_END_IGNORE_DEPRECATIONS
    app.Then([&] {
        Log().clear();
        tracked.clear();
        // Nine tabs, then one shift-tab. From 終了 the tabs pass ふきだし, 保存, 一時保存, 一時保存読込, the unnamed
        // balloon text box, Top:, Left: and Font Size:, then wrap to 終了, and shift-tab goes back
        // to Font Size:; the hidden buttons, the panel and the labels are skipped.
        for (int i = 0; i < 9; ++i) app.Key(VK_TAB);
        app.Key(VK_TAB, true);
    });
    app.Then([&] {
        // From "終了", the first shown tab stop, round the dialog and back again.
        const std::vector<std::string> expected = {"ふきだし", "保存",  "一時保存",   "一時保存読込", "",
                                                   "Top:",     "Left:", "Font Size:", "終了",         "Font Size:"};
        EXPECT_EQ(FocusedNames(), expected);
        // The deprecated tracker hears the same order as the state-change events.
        EXPECT_EQ(tracked, expected);
        // Each control that loses the focus is told so too, before the next one gets it.
        std::vector<std::string> lost;
        for (const Heard& h : Log()) {
            if (h.detail == "focused" && !h.number) lost.push_back(h.name);
        }
        EXPECT_EQ(lost,
                  (std::vector<std::string>{"終了", "ふきだし", "保存", "一時保存", "一時保存読込", "",
                                            "Top:", "Left:", "Font Size:", "終了"}));
        app.Key(VK_ESCAPE);
    });
    app.Run();
    // Removed so that later tests don't call the lambda.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    atk_remove_focus_tracker(tracker);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

TEST(Accessibility, TheAboutBoxComesAsADialogAndGoesWhenItCloses) {
    TemporaryDrive drive;
    Exposed exposed;
    HeadlessApp app;
    Listening listening(
        {"Atk:AtkWindow:create", "Atk:AtkWindow:destroy", "Atk:AtkWindow:activate", "Gtk:AtkObject:children-changed"});
    AtkObject* dialog = nullptr;
    app.Then([&] {
        Log().clear();
        PostMessageA(app.EditorWindow(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    });
    app.Then([&] {
        AtkObject* root = atk_get_root();
        // Two children now: the editor, which has lost active, enabled and sensitive behind the
        // modal box, and the box itself.
        ASSERT_EQ(atk_object_get_n_accessible_children(root), 2);
        EXPECT_EQ(Describe(Child(root, 0)), (Described{"frame", "Komalore", {"showing", "visible"}}));
        dialog = Child(root, 1);
        EXPECT_EQ(
            Describe(dialog),
            (Described{"dialog", kAboutCaption, {"active", "enabled", "modal", "sensitive", "showing", "visible"}}));
        const std::vector<Described> expected = {
            {"icon", "", kLabel},
            {"label", "Komalore Version 1.0", kLabel},
            {"label", "漫画の写植のための小さな道具", kLabel},
            {"push button", "OK", With(kShownButton, {"default", "focused"})},
        };
        EXPECT_EQ(DescribeChildren(dialog), expected);
        int width = 0, height = 0;
        // The icon control reports the 32-pixel icon.
        atk_image_get_image_size(ATK_IMAGE(Child(dialog, 0)), &width, &height);
        EXPECT_EQ(width, 32);
        EXPECT_EQ(height, 32);
        EXPECT_EQ(EventsNamed("Atk:AtkWindow:create"), (std::vector<std::string>{kAboutCaption}));
        EXPECT_EQ(EventsNamed("Atk:AtkWindow:activate"), (std::vector<std::string>{kAboutCaption}));
        EXPECT_EQ(EventsNamed("Gtk:AtkObject:children-changed"),
                  (std::vector<std::string>{std::string("komalore add ") + kAboutCaption}));
        // Child gives no reference of its own, so one is taken here to keep the box's object alive
        // past its removal from the tree, for the checks in the next step.
        g_object_ref(dialog);
        // Cleared so the next step sees only what the closing brings.
        Log().clear();
        // Child 3 is OK; its action closes the box.
        EXPECT_TRUE(atk_action_do_action(ATK_ACTION(Child(dialog, 3)), 0));
    });
    app.Then([&] {
        AtkObject* root = atk_get_root();
        ASSERT_EQ(atk_object_get_n_accessible_children(root), 1);
        EXPECT_EQ(Describe(Child(root, 0)),
                  (Described{"frame", "Komalore", {"active", "enabled", "sensitive", "showing", "visible"}}));
        EXPECT_EQ(EventsNamed("Atk:AtkWindow:destroy"), (std::vector<std::string>{kAboutCaption}));
        EXPECT_EQ(EventsNamed("Gtk:AtkObject:children-changed"),
                  (std::vector<std::string>{std::string("komalore remove ") + kAboutCaption}));
        // Activation returns to the editor's frame.
        EXPECT_EQ(EventsNamed("Atk:AtkWindow:activate"), (std::vector<std::string>{"Komalore"}));
        // A reader still holding the box's object finds it defunct, with nothing inside.
        EXPECT_EQ(StatesOf(dialog), (std::set<std::string>{"defunct"}));
        EXPECT_EQ(atk_object_get_n_accessible_children(dialog), 0);
        EXPECT_EQ(atk_object_get_parent(dialog), nullptr);
        // Drops the reference taken before the box closed.
        g_object_unref(dialog);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(Accessibility, AMessageBoxIsAnAlertWithItsTextAndGoesWhenItCloses) {
    TemporaryDrive drive;
    Exposed exposed;
    HeadlessApp app;
    Listening listening({"Atk:AtkWindow:create", "Atk:AtkWindow:destroy"});
    app.Then([&] {
        Log().clear();
        // Not a bitmap: the repaint that follows loads it, and the program shows a message box
        // saying NOT BITMAP.
        drive.Write("img001.BMP", "BA not a bitmap");
        komalore_test::Repaint(app);
    });
    app.Then([&] {
        AtkObject* root = atk_get_root();
        ASSERT_EQ(atk_object_get_n_accessible_children(root), 2);
        // The message box is the root's second child, an alert named "komalore" rather than by its
        // text.
        AtkObject* alert = Child(root, 1);
        EXPECT_EQ(Describe(alert),
                  (Described{"alert", "komalore", {"active", "enabled", "modal", "sensitive", "showing", "visible"}}));
        const std::vector<Described> expected = {
            {"icon", "", kLabel},
            {"label", "NOT BITMAP", kLabel},
            {"push button", "OK", With(kShownButton, {"default", "focused"})},
        };
        EXPECT_EQ(DescribeChildren(alert), expected);
        EXPECT_EQ(EventsNamed("Atk:AtkWindow:create"), (std::vector<std::string>{"komalore"}));
        // A page to draw once the box is gone, so that the repaint doesn't bring it back.
        drive.Write("img001.BMP", komalore_test::SolidBmp24(48, 64, platform::PixelFromRgb(0, 128, 0)));
        // Child 2 is OK; pressing it closes the alert.
        EXPECT_TRUE(atk_action_do_action(ATK_ACTION(Child(alert, 2)), 0));
    });
    app.Then([&] {
        ASSERT_EQ(atk_object_get_n_accessible_children(atk_get_root()), 1);
        EXPECT_EQ(EventsNamed("Atk:AtkWindow:destroy"), (std::vector<std::string>{"komalore"}));
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(Accessibility, TheSystemMenuIsAMenuWhoseItemsCarryTheirKeysAndChooseAsAClickDoes) {
    TemporaryDrive drive;
    Exposed exposed;
    HeadlessApp app;
    Listening listening({"Gtk:AtkObject:state-change"});
    app.Then([&] {
        Log().clear();
        // Opens the editor's system menu from the keyboard, which highlights its first item.
        app.Key(VK_SPACE, false, false, true);
    });
    app.Then([&] {
        AtkObject* root = atk_get_root();
        ASSERT_EQ(atk_object_get_n_accessible_children(root), 2);
        AtkObject* menu = Child(root, 1);
        // The open popup menu is a second child of the root, with no name.
        EXPECT_EQ(Describe(menu), (Described{"menu", "", {"enabled", "sensitive", "showing", "visible"}}));
        const std::set<std::string> item = {"enabled", "selectable", "sensitive", "showing", "visible"};
        const std::vector<Described> expected = {
            {"menu item", "移動(M)",
             With(item, {"focused", "selected"})},  // from the keyboard, the first is highlighted
            {"separator", "", {"showing", "visible"}},
            {"menu item", "閉じる(C)", item},
            {"separator", "", {"showing", "visible"}},
            {"menu item", "Komalore のﾊﾞｰｼﾞｮﾝ情報(A)...", item},
        };
        EXPECT_EQ(DescribeChildren(menu), expected);
        // ATK keybinding strings, as mnemonic;sequence;shortcut: "m;;" is the access key m alone,
        // "c;;<Alt>F4" adds the close shortcut, and "a;;" comes from the ampersand before A in the
        // string table; separators have no action at all.
        const std::vector<std::string> keys = {"m;;", "", "c;;<Alt>F4", "", "a;;"};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            AtkObject* entry = Child(menu, i);
            if (keys[static_cast<std::size_t>(i)].empty()) {
                EXPECT_FALSE(ATK_IS_ACTION(entry));
            } else {
                EXPECT_EQ(std::string(atk_action_get_keybinding(ATK_ACTION(entry), 0)),
                          keys[static_cast<std::size_t>(i)]);
            }
        }
        EXPECT_EQ(FocusedNames(), (std::vector<std::string>{"移動(M)"}));
        Log().clear();
        // Down moves the highlight past the separator to 閉じる(C).
        app.Key(VK_DOWN);
    });
    app.Then([&] {
        AtkObject* menu = Child(atk_get_root(), 1);
        EXPECT_EQ(FocusedNames(), (std::vector<std::string>{"閉じる(C)"}));
        EXPECT_FALSE(StatesOf(Child(menu, 0)).count("selected"));
        // A separator can't be chosen; the about item can.
        EXPECT_FALSE(atk_action_do_action(ATK_ACTION(Child(menu, 1)), 0));
        // Choosing the about item closes the menu and opens the about box, as the next step
        // checks.
        EXPECT_TRUE(atk_action_do_action(ATK_ACTION(Child(menu, 4)), 0));
    });
    app.Then([&] {
        EXPECT_NE(FindChild(atk_get_root(), "dialog", kAboutCaption), nullptr);
        EXPECT_EQ(FindChild(atk_get_root(), "menu", ""), nullptr);
        // Return presses the about box's default OK, leaving the editor alone.
        app.Key(VK_RETURN);
    });
    app.Then([&] {
        EXPECT_EQ(atk_object_get_n_accessible_children(atk_get_root()), 1);
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(Accessibility, BoxesOfferTheirTextCaretAndSelectionAndTakeEditsAsTheUsersOwn) {
    TemporaryDrive drive;
    Exposed exposed;
    HeadlessApp app;
    Listening listening({"Gtk:AtkText:text-insert", "Gtk:AtkText:text-remove", "Gtk:AtkText:text-caret-moved"});
    app.Then([&] {
        AtkObject* top = ObjectForControl(app.Control(IDC_TOP));
        ASSERT_TRUE(ATK_IS_EDITABLE_TEXT(top));
        EXPECT_EQ(TextOf(top), "0");
        // The label before the box names it, and the relation says so both ways.
        AtkRelationSet* relations = atk_object_ref_relation_set(top);
        // The relation links the box to the label object, and the label's own set points back, as
        // checked just below; each set is unreferenced after use.
        AtkRelation* labelledBy = atk_relation_set_get_relation_by_type(relations, ATK_RELATION_LABELLED_BY);
        ASSERT_NE(labelledBy, nullptr);
        GPtrArray* targets = atk_relation_get_target(labelledBy);
        ASSERT_EQ(targets->len, 1u);
        AtkObject* label = ATK_OBJECT(g_ptr_array_index(targets, 0));
        EXPECT_EQ(Describe(label).name, "Top:");
        g_object_unref(relations);
        relations = atk_object_ref_relation_set(label);
        EXPECT_TRUE(atk_relation_set_contains_target(relations, ATK_RELATION_LABEL_FOR, top));
        g_object_unref(relations);

        Log().clear();
        // Replaces "0" with "42". It is heard as a removal of "0", an insertion of "42" at 0 and
        // the caret moved to 2, in that order and nothing else.
        atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(top), "42");
        EXPECT_EQ(HeadlessApp::Text(app.Control(IDC_TOP)), "42");
        EXPECT_EQ(TextOf(top), "42");
        EXPECT_EQ(atk_text_get_caret_offset(ATK_TEXT(top)), 2);
        // What was removed and what was inserted, each with its place.
        ASSERT_EQ(Log().size(), 3u);
        EXPECT_EQ(Log()[0].event, "Gtk:AtkText:text-remove");
        EXPECT_EQ(Log()[0].detail, "0");
        EXPECT_EQ(Log()[1].event, "Gtk:AtkText:text-insert");
        EXPECT_EQ(Log()[1].detail, "42");
        EXPECT_EQ(Log()[1].number, 0);
        EXPECT_EQ(Log()[2].event, "Gtk:AtkText:text-caret-moved");
        EXPECT_EQ(Log()[2].number, 2);
        // An edit the user can take back.
        EXPECT_TRUE(SendMessageA(app.Control(IDC_TOP), EM_CANUNDO, 0, 0));

        gint position = 1;
        // Inserts "７" at character 1; the position counts characters, not bytes, so it moves by
        // one to 2 although the character takes three bytes in UTF-8.
        atk_editable_text_insert_text(ATK_EDITABLE_TEXT(top), "７", -1, &position);
        EXPECT_EQ(TextOf(top), "4７2");
        EXPECT_EQ(position, 2);
        // Deletes characters 0 to 1, the "4".
        atk_editable_text_delete_text(ATK_EDITABLE_TEXT(top), 0, 1);
        EXPECT_EQ(TextOf(top), "７2");
        // Selects characters 1 to 2 of "７2", which is "2".
        EXPECT_TRUE(atk_text_set_selection(ATK_TEXT(top), 0, 1, 2));
        gint start = -1, end = -1;
        gchar* selected = atk_text_get_selection(ATK_TEXT(top), 0, &start, &end);
        EXPECT_STREQ(selected, "2");
        g_free(selected);
        EXPECT_EQ(start, 1);
        EXPECT_EQ(end, 2);
        EXPECT_FALSE(atk_text_add_selection(ATK_TEXT(top), 0, 1));  // one selection at most
        EXPECT_TRUE(atk_text_remove_selection(ATK_TEXT(top), 0));
        EXPECT_EQ(atk_text_get_n_selections(ATK_TEXT(top)), 0);

        // The balloon text box: lines as the box keeps them, and a system change told as such.
        AtkObject* text = ObjectForControl(app.Control(IDC_TEXT));
        atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(text), "ふきだし\nです");
        // The box keeps lines apart with \r\n: four characters, two for the break and two more
        // make eight, and offset 7 lies in the line that starts at 6.
        EXPECT_EQ(TextOf(text), "ふきだし\r\nです");
        EXPECT_EQ(atk_text_get_character_count(ATK_TEXT(text)), 8);
        gchar* line = atk_text_get_string_at_offset(ATK_TEXT(text), 7, ATK_TEXT_GRANULARITY_LINE, &start, &end);
        EXPECT_STREQ(line, "です");
        g_free(line);
        EXPECT_EQ(start, 6);
        // A box a reader has seen tells of a change the program made as the system's.
        ASSERT_NE(ObjectForControl(app.Control(IDC_LEFT)), nullptr);
        Log().clear();
        // Set by the program, so the insertion (entry 1, after the removal of the old text)
        // carries the system detail.
        SetWindowTextA(app.Control(IDC_LEFT), "7");
        ASSERT_GE(Log().size(), 2u);
        EXPECT_EQ(Log()[1].detail, "7 :system");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(Accessibility, BoxEditsAreRefusedWhereTheUserCouldNotType) {
    TemporaryDrive drive;
    Exposed exposed;
    HeadlessApp app;
    app.Then([&] {
        // A disabled box refuses the edit and reports no enabled state.
        EnableWindow(app.Control(IDC_LEFT), FALSE);
        atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(ObjectForControl(app.Control(IDC_LEFT))), "5");
        EXPECT_EQ(HeadlessApp::Text(app.Control(IDC_LEFT)), "0");
        EXPECT_FALSE(StatesOf(ObjectForControl(app.Control(IDC_LEFT))).count("enabled"));
        EnableWindow(app.Control(IDC_LEFT), TRUE);
        PostMessageA(app.EditorWindow(), WM_SYSCOMMAND, IDM_ABOUT, 0);
    });
    app.Then([&] {
        // Behind the modal about box.
        atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(ObjectForControl(app.Control(IDC_TOP))), "9");
        EXPECT_EQ(HeadlessApp::Text(app.Control(IDC_TOP)), "0");
        app.Key(VK_RETURN);
    });
    app.Then([&] {
        // With the box gone, the same edit is taken.
        atk_editable_text_set_text_contents(ATK_EDITABLE_TEXT(ObjectForControl(app.Control(IDC_TOP))), "9");
        EXPECT_EQ(HeadlessApp::Text(app.Control(IDC_TOP)), "9");
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

TEST(Accessibility, ThePageImageFollowsWhatThePaintDrew) {
    TemporaryDrive drive;
    drive.Write("img001.BMP", komalore_test::SolidBmp24(480, 640, platform::PixelFromRgb(255, 255, 255)));
    Exposed exposed;
    HeadlessApp app;
    Listening listening({"Gtk:AtkObject:children-changed", "Gtk:AtkComponent:bounds-changed"});
    // The size of the page image inside the panel, or -1 by -1 when the panel holds no image.
    auto imageSize = [&] {
        AtkObject* panel = ObjectForControl(app.Control(IDC_FRAME));
        if (atk_object_get_n_accessible_children(panel) != 1) return SIZE{-1, -1};
        int width = 0, height = 0;
        atk_image_get_image_size(ATK_IMAGE(Child(panel, 0)), &width, &height);
        return SIZE{width, height};
    };
    app.Then([&] {
        EXPECT_EQ(imageSize().cx, 480);
        Log().clear();
        // One zoom step enlarges the page by a tenth: 480 by 640 becomes 528 by 704, told by a
        // single bounds-changed event.
        komalore_test::SendCommand(app, IDC_ZOOM_IN);
    });
    app.Then([&] {
        EXPECT_EQ(imageSize().cx, 528);
        EXPECT_EQ(imageSize().cy, 704);
        EXPECT_EQ(EventsNamed("Gtk:AtkComponent:bounds-changed").size(), 1u);
        // Zoomed out to nothing, no page is left to see.
        for (int i = 0; i < 11; ++i) komalore_test::SendCommand(app, IDC_ZOOM_OUT);
    });
    app.Then([&] {
        EXPECT_EQ(imageSize().cx, -1);
        // Both the panel and the image are unnamed, so the removal reads " remove ".
        EXPECT_EQ(EventsNamed("Gtk:AtkObject:children-changed"), (std::vector<std::string>{" remove "}));
        app.Key(VK_ESCAPE);
    });
    app.Run();
}

namespace {

// Sets or clears environment variables for one test and puts them back afterwards.
class Environment {
public:
    // Saves a name's value only the first time it is set, so repeated Sets still restore what the
    // process had; nullopt stands for unset, and a null value unsets the variable.
    void Set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    // Puts every touched variable back, unsetting those that had no value.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace

TEST(Accessibility, WithoutABusTheProgramStartsAsBeforeAndSaysNothing) {
    using platform::accessibility::BusState;
    // An empty directory of this process's own, given as XDG_RUNTIME_DIR, so nothing can be found
    // there.
    const std::string emptyRuntime =
        (std::filesystem::temp_directory_path() / ("komalore-runtime-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(emptyRuntime);
    struct Case {
        const char* name;
        const char* sessionBus;
        const char* noBridge;
        BusState immediately;
    };
    // No session address: unavailable at once. An address to a missing socket: still looking at
    // first, failing later. NO_AT_BRIDGE set: unavailable at once, even with that address.
    const std::vector<Case> cases = {
        {"no session bus", nullptr, nullptr, BusState::Unavailable},
        {"a session bus that isn't there", "unix:path=/nonexistent/komalore-test-bus", nullptr, BusState::Looking},
        {"the bridge turned off", "unix:path=/nonexistent/komalore-test-bus", "1", BusState::Unavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        env.Set("DBUS_SESSION_BUS_ADDRESS", c.sessionBus);
        env.Set("XDG_RUNTIME_DIR", emptyRuntime.c_str());
        // Cleared so that no accessibility bus address can come from the environment.
        env.Set("AT_SPI_BUS_ADDRESS", nullptr);
        env.Set("NO_AT_BRIDGE", c.noBridge);
        env.Set("KOMALORE_ACCESSIBILITY_LOG", nullptr);
        testing::internal::CaptureStderr();
        platform::accessibility::Start("komalore");
        EXPECT_EQ(platform::accessibility::CurrentBusState(), c.immediately);
        // The failed connection is heard of while the program waits; nothing is exposed then.
        const gint64 deadline = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
        while (platform::accessibility::CurrentBusState() == BusState::Looking && g_get_monotonic_time() < deadline) {
            g_main_context_iteration(nullptr, TRUE);
        }
        EXPECT_EQ(platform::accessibility::CurrentBusState(), BusState::Unavailable);
        EXPECT_TRUE(platform::display::WaitSources().empty());
        EXPECT_EQ(atk_get_root(), nullptr);
        platform::accessibility::Stop();
        // Nothing may be written to stderr in any of the cases.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(platform::accessibility::CurrentBusState(), BusState::Off);
    }
    std::filesystem::remove_all(emptyRuntime);
}
