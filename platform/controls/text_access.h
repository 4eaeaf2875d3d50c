// An edit box as readers beside the program see it (assistive technologies): its text in
// Unicode, the caret and the selection in character positions, where each character lies, and
// edits made as the user would make them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "platform/windows/window_internal.h"

namespace platform::controls {

class TextAccess {
public:
    virtual ~TextAccess() = default;

    // Lines are separated by CR LF, as the box keeps them.
    virtual const std::u32string& Content() const = 0;
    virtual std::size_t CaretPosition() const = 0;
    // Start and end of the selection, start <= end; empty at the caret when nothing is selected.
    virtual std::pair<std::size_t, std::size_t> SelectionRange() const = 0;
    // Positions are clamped to the text and kept off the middle of a CR LF.
    virtual void Select(std::size_t anchor, std::size_t caret) = 0;
    // Replaces [start, end) with UTF-8 text the way a paste does (line breaks as the box takes
    // them, the limit kept, an undo step, the parent told); false when the box refused it.
    virtual bool ReplaceRange(std::size_t start, std::size_t end, std::string_view utf8) = 0;
    // The cell of the character at `position` in client coordinates; at the end of a line, the
    // caret's place there.
    virtual RECT CharacterBox(std::size_t position) = 0;
    // The position nearest to a client point.
    virtual std::size_t PositionAt(int x, int y) = 0;
};

inline TextAccess* FindTextAccess(HWND hwnd) {
    win::Window* w = win::Find(hwnd);
    return w ? dynamic_cast<TextAccess*>(w->classProc.get()) : nullptr;
}

}  // namespace platform::controls
