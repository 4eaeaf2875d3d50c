// The accessibility toolkit's objects (ATK) that stand for the nodes of node.h: one object per
// node, made when first asked for and kept until the node goes, answering every question from
// the window tree as it is at that moment. Only this folder sees these types.
#pragma once

// The layer's headers come before GLib's: GLib defines TRUE and FALSE as macros when they aren't
// defined yet, and the layer defines them as constants.
#include "platform/accessibility/node.h"

#include <atk/atk.h>

#include <optional>
#include <string>

namespace platform::accessibility {

// The application object, named `applicationName`; the root that the toolkit hands out.
void CreateApplicationObject(const std::string& applicationName);
AtkObject* ApplicationObject();

// The object standing for the node, made if there is none yet; the registry keeps the reference.
AtkObject* ObjectFor(const Node& node);
// The object, only if one was made.
AtkObject* ExistingObjectFor(const Node& node);
std::optional<Node> NodeOf(AtkObject* object);

// The node is gone: its object is told it is defunct and leaves the registry (others holding a
// reference keep a defunct object). With `window`, the window's menu items and picture go too.
void ForgetObject(const Node& node);
void ForgetObjectsOfWindow(HWND window);
void ForgetAllObjects();

// What an edit box's object last told about its text, so that a change can be told as what was
// removed and inserted.
struct TextMemory {
    std::u32string text;
    std::size_t caret = 0;
    std::size_t selectionStart = 0;
    std::size_t selectionEnd = 0;
};
TextMemory* TextMemoryOf(AtkObject* object);
// The highlighted item a menu's object last told about.
int* HighlightMemoryOf(AtkObject* object);

AtkRole AtkRoleOf(Role role);

// Every type made and its interfaces initialised, so that listeners can look their signals up.
void RegisterObjectTypes();

}  // namespace platform::accessibility
