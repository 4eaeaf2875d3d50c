#!/usr/bin/python3
# Reads and drives the running program through the desktop's accessibility bus with pyatspi, as
# a screen reader or a test tool would: finds the editor by name, compares its children with the
# template, follows the focus along Tab, edits the boxes through the editable-text interface,
# presses the buttons through their actions and looks for what they did (the overlay in the
# snapshot, the files, the temporary view), opens the about box from the system menu and closes
# it, reads the "NOT BITMAP" alert, and ends the program with "終了".
#
#   accessibility_check.py DRIVE_DIR X_WINDOW_ID OUTPUT_DIR
# Prints a "FAIL: ..." line per failed check; the exit status is the number of failures (at most
# 100).
import os
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

drive, window_id, out = sys.argv[1], sys.argv[2], sys.argv[3]
failures = 0


def fail(message):
    global failures
    failures += 1
    print("FAIL: " + message, flush=True)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def wait_for(find, timeout=30.0):
    """The first truthy result of find() within the timeout, or None."""
    deadline = time.monotonic() + timeout
    while True:
        try:
            found = find()
        except Exception:  # an object that went away while it was read
            found = None
        if found or time.monotonic() > deadline:
            return found
        time.sleep(0.05)


def children(obj):
    return [obj.getChildAtIndex(i) for i in range(obj.childCount)]


def child(obj, role, name):
    for c in children(obj):
        if c is not None and c.getRoleName() == role and c.name == name:
            return c
    return None


def states(obj):
    return sorted(pyatspi.stateToString(s) for s in obj.getState().getStates())


def describe(obj):
    return (obj.getRoleName(), obj.name, states(obj))


def find_app():
    desktop = pyatspi.Registry.getDesktop(0)
    for app in children(desktop):
        if app is not None and app.name == "komalore" and child(app, "frame", "Komalore"):
            return app
    return None


def with_events(types, act, done, timeout=10.0):
    """Listens to the event types, runs act(), and collects events until done(events) or the
    timeout. A call to the program after registering makes sure it heard of the listeners: the
    registry tells the applications before it answers the registration."""
    events = []

    def on_event(event):
        try:
            events.append((event.type, event.source.name, event.detail1))
        except Exception:
            events.append((event.type, None, event.detail1))

    for t in types:
        pyatspi.Registry.registerEventListener(on_event, t)
    frame.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    act()
    deadline = time.monotonic() + timeout

    def tick():
        if done(events) or time.monotonic() > deadline:
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(50, tick)
    pyatspi.Registry.start()
    for t in types:
        pyatspi.Registry.deregisterEventListener(on_event, t)
    return events


def press(obj):
    action = obj.queryAction()
    check(action.nActions == 1 and action.getName(0) == "click", "%s has no click action" % obj.name)
    action.doAction(0)


def snapshot(name):
    """Waits for the file the save commands write, then reads its 480 x 640 pixels."""
    path = os.path.join(drive, name)
    data = wait_for(lambda: open(path, "rb").read() if os.path.exists(path) and os.path.getsize(path) == 921654 else None, 10)
    if not check(data is not None, "no %s of 921654 bytes" % name):
        return None
    os.remove(path)
    return data


def pixel(data, x, y):
    offset = 54 + (639 - y) * 1440 + x * 3
    return data[offset:offset + 3]


def save_and_read():
    press(buttons["保存"])
    return snapshot("img002.bmp")


# --- The editor, found by its name --------------------------------------------------------------

app = wait_for(find_app)
if app is None:
    print("FAIL: no application named komalore with a frame named Komalore on the bus")
    sys.exit(1)
frame = child(app, "frame", "Komalore")
check(states(frame) == ["active", "enabled", "sensitive", "showing", "visible"], "frame states %s" % states(frame))

shown_button = ["enabled", "focusable", "sensitive", "showing", "visible"]
hidden_button = ["enabled", "focusable", "sensitive"]
label = ["enabled", "sensitive", "showing", "visible"]
line_box = sorted(["editable", "enabled", "focusable", "selectable text", "sensitive", "showing", "single line", "visible"])
expected = [
    ("push button", "OK", sorted(hidden_button + ["is default"])),
    ("push button", "終了", sorted(shown_button + ["focused"])),
    ("push button", "拡大", hidden_button),
    ("push button", "ふきだし", shown_button),
    ("panel", "", label),
    ("push button", "保存", shown_button),
    ("push button", "一時保存", shown_button),
    ("push button", "一時保存読込", shown_button),
    ("push button", "縮小", hidden_button),
    ("text", "", sorted(["editable", "enabled", "focusable", "multi line", "selectable text", "sensitive", "showing", "visible"])),
    ("label", "Top:", label),
    ("text", "Top:", line_box),
    ("label", "Left:", label),
    ("text", "Left:", line_box),
    ("label", "Font Size:", label),
    ("text", "Font Size:", line_box),
]
editor = children(frame)
got = [describe(c) for c in editor]
if got != expected:
    fail("the editor's children differ from the template:")
    for want, have in zip(expected + [None] * len(got), got + [None] * len(expected)):
        if want != have and (want or have):
            print("   expected %s\n        got %s" % (want, have))
buttons = {c.name: c for c in editor if c.getRoleName() == "push button"}
text_box, top_box, left_box, size_box = editor[9], editor[11], editor[13], editor[15]
page = children(editor[4])
if check(len(page) == 1 and page[0].getRoleName() == "image", "the frame holds no page image"):
    check(page[0].queryImage().getImageSize() == (480, 640), "page image size %s" % (page[0].queryImage().getImageSize(),))
relations = top_box.getRelationSet()
check([(r.getRelationType(), r.getTarget(0).name) for r in relations] == [(pyatspi.RELATION_LABELLED_BY, "Top:")],
      "the Top box isn't labelled by \"Top:\"")

# --- Focus follows Tab ---------------------------------------------------------------------------

subprocess.run(["xdotool", "windowfocus", "--sync", window_id], stderr=subprocess.DEVNULL)
order = ["ふきだし", "保存", "一時保存", "一時保存読込", "", "Top:", "Left:", "Font Size:", "終了"]


def tab_round():
    subprocess.run(["xdotool", "key", "--delay", "60"] + ["Tab"] * len(order))


def focused(events):
    return [name for (kind, name, detail) in events if kind == "object:state-changed:focused" and detail == 1]


events = with_events(["object:state-changed:focused"], tab_round, lambda e: len(focused(e)) >= len(order))
check(focused(events) == order, "focus events along Tab: %s, expected %s" % (focused(events), order))

# --- The boxes, through the editable-text interface -----------------------------------------------

for box, value in ((text_box, "あい\nう"), (top_box, "80"), (left_box, "60"), (size_box, "18")):
    box.queryEditableText().setTextContents(value)
check(top_box.queryText().getText(0, -1) == "80", "Top reads %r" % top_box.queryText().getText(0, -1))
check(text_box.queryText().getText(0, -1) == "あい\r\nう", "the text box reads %r" % text_box.queryText().getText(0, -1))
check(text_box.queryText().characterCount == 5, "the text box counts %d characters" % text_box.queryText().characterCount)

# --- Buttons pressed through their actions --------------------------------------------------------

before = save_and_read()
# A hidden button takes no action: the zoom stays, as no click can reach it either.
press(buttons["拡大"])
press(buttons["ふきだし"])
after = save_and_read()
for name, data in (("before-overlay.bmp", before), ("overlay.bmp", after)):
    if data:
        with open(os.path.join(out, name), "wb") as kept:
            kept.write(data)
if before and after:
    changed = [(x, y) for y in range(640) for x in range(480) if pixel(before, x, y) != pixel(after, x, y)]
    # The frame's own border is drawn only when the frame paints itself, and with the overlay
    # on the lettering step takes the frame's paint: the page then covers the border.
    on_border = lambda x, y: x in (0, 479) or y == 0
    lettered = [(x, y) for (x, y) in changed if not on_border(x, y)]
    check(len(lettered) > 20, "\"ふきだし\" changed only %d pixels of the snapshot" % len(lettered))
    stray = [(x, y) for (x, y) in lettered if not (60 <= x < 60 + 160 and 80 <= y < 80 + 60)]
    check(not stray, "the overlay reached outside the text's place at (60, 80): %d pixels, within (%d, %d)-(%d, %d)" %
          (len(stray), min(x for x, _ in stray or [(0, 0)]), min(y for _, y in stray or [(0, 0)]),
           max(x for x, _ in stray or [(0, 0)]), max(y for _, y in stray or [(0, 0)])))
check(page[0].queryImage().getImageSize() == (480, 640), "the hidden zoom button zoomed the page")
press(buttons["一時保存"])
snapshot("tempimg001.bmp")

# --- The system menu and the about box --------------------------------------------------------------

subprocess.run(["xdotool", "key", "alt+space"])
menu = wait_for(lambda: child(app, "menu", ""), 10)
about_caption = "Komaloreのﾊﾞｰｼﾞｮﾝ情報"
if check(menu is not None, "Alt+Space showed no menu on the bus"):
    items = [(c.getRoleName(), c.name) for c in children(menu)]
    check(items == [("menu item", "移動(M)"), ("separator", ""), ("menu item", "閉じる(C)"), ("separator", ""),
                    ("menu item", "Komalore のﾊﾞｰｼﾞｮﾝ情報(A)...")], "system menu items %s" % items)
    check(menu.getChildAtIndex(2).queryAction().getKeyBinding(0) == "c;;<Alt>F4",
          "閉じる's key binding is %r" % menu.getChildAtIndex(2).queryAction().getKeyBinding(0))
    opened = with_events(["window:create"], lambda: press(menu.getChildAtIndex(4)),
                         lambda e: any(name == about_caption for (_, name, _) in e))
    check(any(name == about_caption for (_, name, _) in opened), "no window:create for the about box")
    about = wait_for(lambda: child(app, "dialog", about_caption), 10)
    if check(about is not None, "the about item opened no dialog on the bus"):
        check([(c.getRoleName(), c.name) for c in children(about)] ==
              [("icon", ""), ("label", "Komalore Version 1.0"), ("label", "漫画の写植のための小さな道具"), ("push button", "OK")],
              "the about box holds %s" % [(c.getRoleName(), c.name) for c in children(about)])
        check("modal" in states(about), "the about box isn't modal")
        closed = with_events(["window:destroy"], lambda: press(about.getChildAtIndex(3)),
                             lambda e: any(name == about_caption for (_, name, _) in e))
        check(any(name == about_caption for (_, name, _) in closed), "no window:destroy for the about box")
        check(wait_for(lambda: child(app, "dialog", about_caption) is None, 10), "the about box stayed on the bus")

# --- The "NOT BITMAP" alert, from the temporary view -------------------------------------------------

press(buttons["一時保存読込"])
alert = wait_for(lambda: child(app, "alert", "komalore"), 10)
if check(alert is not None, "\"一時保存読込\" on a page that isn't a bitmap showed no alert"):
    texts = [c.name for c in children(alert) if c.getRoleName() == "label"]
    check(texts == ["NOT BITMAP"], "the alert says %s" % texts)
    # A page to show once the box is gone, so that the repaint raises no second box.
    with open(os.path.join(drive, "img001.BMP"), "rb") as src, open(os.path.join(drive, "tmpimg001.BMP"), "wb") as dst:
        dst.write(src.read())
    press(child(alert, "push button", "OK"))
    check(wait_for(lambda: child(app, "alert", "komalore") is None, 10), "the alert stayed on the bus")

# --- "終了" ends the program --------------------------------------------------------------------------

press(buttons["終了"])
sys.exit(min(failures, 100))
